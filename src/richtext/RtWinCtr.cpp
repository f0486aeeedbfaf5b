/*
 * Wraps a rich-text document object in a focusable window control, which turns window events into
 * document calls and repaints. The document draws into an off-screen backing canvas, and Paint
 * copies that canvas to the screen, adding a border frame when one is set. Document callbacks for
 * caret moves, block changes and scrolling come back into this control, which then updates the
 * caret window, the edit-state event and the scroll bars. Edits from the keyboard, mouse and
 * clipboard first ask CanChange, which marks the control modified. Horizontal and vertical
 * offsets, paint insets and the scroll range convert between client pixels and document
 * coordinates.
 */
#include "richtext/RtWinCtr.h"

#include <algorithm>
#include <vector>

#include "base/PropertySetter.h"
#include "base/Streams.h"
#include "richtext/RtRtfReader.h"
#include "richtext/RtTextReader.h"
#include "ui/Application.h"
#include "ui/Forms.h"

namespace {

// WM_GETDLGCODE: arrows, all keys and characters, plus Tab when wanted.
constexpr int dlgcArrowsKeysChars = 133;
constexpr int dlgcTab = 2;

constexpr int selectAllEnd = 268435455;
// The character Ctrl+Enter types: the text starts a new page there.
constexpr char pageBreakChar = 12;

// selectWordAt uses this as its word boundary, so punctuation and line-end characters count as
// part of a word.
bool isBlankOrTab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Each document callback below captures this, which is why the destructor detaches events before
// anything is released.
TRtCustomRtfEdit::TRtCustomRtfEdit(TComponent* AOwner)
    : TCustomControl(AOwner),
      rtfText_(std::make_unique<TRtRTFTextInput>()),
      caret_(std::make_unique<TCaret>(this)),
      textStrings_(std::make_unique<TRtRtfStrings>()),
      finder_(std::make_unique<TRtTextFinder>()) {
    // The strings view reads and writes through this pointer to the document, so it must not
    // outlive the document.
    textStrings_->Text = rtfText_.get();
    // No window yet: the document keeps its model but lays out nothing.
    rtfText_->PaintOptions = rtLayoutNoWindow;
    rtfText_->SetCanvas(backing_.Canvas());
    rtfText_->Visible = true;
    rtfText_->OnCaretMoved = [this] { caretMoved(); };
    rtfText_->OnBlockChanged = [this] { SendEditState(); };
    rtfText_->OnHScrolled = [this] { UpdateHorzScrollBar(); };
    rtfText_->OnVScrolled = [this] { UpdateVertScrollBar(); };
    // Paint sets painting_ while the document renders, so a paint the document itself triggers
    // does not queue a second one.
    rtfText_->OnAfterPaint = [this](TObject*) {
        if (!painting_) Invalidate();
    };
    editFont_.OnChange = [this](TGraphicsObject*) { editFontChanged(); };
    defaultFont_.SetName("Arial");
    defaultFont_.SetHeight(-13);
    defaultFont_.SetColor(clBlack);
    SetCursor(crIBeam);
    SetParentColor(false);
    SetColor(clWindow);
    SetTabStop(true);
    SetBounds(Left(), Top(), 100, 100);
}

// Events are detached first so no callback reaches a half-destroyed control, and the strings view
// goes before the document it points to.
TRtCustomRtfEdit::~TRtCustomRtfEdit() {
    detachEvents();
    textStrings_.reset();
    finder_.reset();
    caret_.reset();
    rtfText_.reset();
}

// ---------------------------------------------------------------- window

void TRtCustomRtfEdit::SetParent(TWinControl* AParent) {
    TCustomControl::SetParent(AParent);
    // The window is made lazily on the first non-null parent; windowCreated_ stops a later
    // reparenting from repeating it.
    if (AParent && !windowCreated_) CreateWnd();
}

void TRtCustomRtfEdit::CreateWnd() {
    windowCreated_ = true;
    // Replaces the no-window option set by the constructor with only the page-break choice
    // remembered by SetShowPageBreak.
    rtfText_->SetPaintOptions(showPageBreakFlag_ ? 0 : rtLayoutHidePageBreaks);
    rtfText_->SetCanvas(backing_.Canvas());
    Resize();
}

void TRtCustomRtfEdit::Resize() {
    TCustomControl::Resize();
    // The backing canvas follows the client size even before a window exists, so the first paint
    // already has the right size.
    backing_.SetSize(ClientWidth(), ClientHeight());
    if (!windowCreated_) return;
    // With bsSingle the inset is 1: a 200 by 100 client then gives a 198 by 98 text area drawn
    // from (1,1).
    int inset = borderInset();
    // Both offsets return to zero, so a resize scrolls the view back to the document's top-left
    // corner.
    rtfText_->TopOffset = 0;
    rtfText_->LeftOffset = 0;
    rtfText_->PaintLeft = inset;
    rtfText_->PaintTop = inset;
    rtfText_->WindowHeight = ClientHeight() - 2 * inset;
    rtfText_->SetWindowWidth(ClientWidth() - 2 * inset);
    UpdateVertScrollBar();
    UpdateHorzScrollBar();
    Invalidate();
}

void TRtCustomRtfEdit::Paint() {
    // Under an update lock nothing is drawn, and the stale screen stays until the lock is lifted.
    if (rtfText_->UpdateLocked) return;
    painting_ = true;
    // Each pending SkipPaint uses up one paint that only reshows the backing canvas without
    // rendering the document again.
    if (rtfText_->SkipPaint > 0) {
        --rtfText_->SkipPaint;
    } else {
        // A horizontal-bar hide deferred during scroll tracking is applied here, before the new
        // frame is rendered.
        endScrollTracking();
        if (Visible() && windowCreated_) rtfText_->Paint();
    }
    backing_.ShowOn(Canvas());
    // The frame is drawn after the backing copy, over the one-pixel inset that the text area
    // leaves free.
    if (borderInset()) {
        Canvas()->Brush()->SetColor(clWindowFrame);
        Canvas()->FrameRect(ClientRect());
    }
    painting_ = false;
}

int TRtCustomRtfEdit::borderInset() const { return borderStyle_ == bsSingle ? 1 : 0; }

void TRtCustomRtfEdit::invalidateUnlessLocked() {
    if (!rtfText_->UpdateLocked) Invalidate();
}

void TRtCustomRtfEdit::SetVisible(bool Value) {
    TCustomControl::SetVisible(Value);
    rtfText_->Visible = Value;
}

void TRtCustomRtfEdit::SetEditColor(TColor Value) {
    SetColor(Value);
    rtfText_->BackColor = Value;
    invalidateUnlessLocked();
}

void TRtCustomRtfEdit::DoEnter() {
    TCustomControl::DoEnter();
    caret_->SetFocused(true);
    if (rtfText_->CurPar) rtfText_->UpdateCaret();
    caret_->Show(true);
    refreshCaret();
    SendEditState();
}

void TRtCustomRtfEdit::DoExit() {
    caret_->Show(false);
    caret_->SetFocused(false);
    TCustomControl::DoExit();
}

// Shift is ignored. Tab is wanted only when wantTabs_ is set, and every other key except Escape is
// wanted.
bool TRtCustomRtfEdit::wantsKey(Word Key, TShiftState Shift) const {
    (void)Shift;
    int code = dlgcArrowsKeysChars | (wantTabs_ ? dlgcTab : 0);
    if (Key == VK_TAB) return (code & dlgcTab) != 0;
    return Key != VK_ESCAPE;
}

void TRtCustomRtfEdit::takeFocus() {
    if (Visible() && CanFocus() && !Focused()) SetFocus();
}

// ---------------------------------------------------------------- properties

void TRtCustomRtfEdit::SetReadOnly(bool Value) { rtfText_->ReadOnlyText = Value; }

bool TRtCustomRtfEdit::GetReadOnly() { return rtfText_->ReadOnlyText; }

void TRtCustomRtfEdit::SetNoBlockMarking(bool Value) {
    noBlockMarking_ = Value;
    rtfText_->NoBlockMarking = Value;
}

bool TRtCustomRtfEdit::Inserting() const { return rtfText_->InsertMode; }

// Insert mode uses a one-pixel caret; overwrite uses the document's caret width, but never less
// than 6 pixels.
void TRtCustomRtfEdit::SetInserting(bool Value) {
    rtfText_->InsertMode = Value;
    // Overwriting shows a block caret.
    caret_->SetCaretWidth(Value ? 1 : std::max(rtfText_->CaretWidth, 6));
}

// Reports rich text whenever the header has any attributes, even if the document was set to plain
// format.
TRtMemoryFormat TRtCustomRtfEdit::MemoryFormat() const {
    return rtfText_->Header->HasAttributes || rtfText_->MemoryFormat == fmRichText ? fmRichText : fmPlainText;
}

void TRtCustomRtfEdit::SetMemoryFormat(TRtMemoryFormat Value) { rtfText_->SetMemoryFormat(Value); }

void TRtCustomRtfEdit::SetWordWrap(bool Value) {
    rtfText_->SetWordWrap(Value);
    invalidateUnlessLocked();
}

void TRtCustomRtfEdit::SetZooming(int Value) {
    // Zero or negative values fall back to 100, so SetZooming(0) and SetZooming(100) give the same
    // result.
    rtfText_->SetZoom(Value < 1 ? 100 : Value);
    invalidateUnlessLocked();
}

void TRtCustomRtfEdit::SetResizing(int Value) {
    rtfText_->SetFontScale(Value < 1 ? 100 : Value);
    invalidateUnlessLocked();
}

void TRtCustomRtfEdit::SetShowPageBreak(bool Value) {
    // The flag is stored so CreateWnd can apply it if the window does not exist yet; other paint
    // option bits stay as they are.
    showPageBreakFlag_ = Value;
    uint32_t options = rtfText_->PaintOptions;
    rtfText_->SetPaintOptions(Value ? options & ~rtLayoutHidePageBreaks : options | rtLayoutHidePageBreaks);
    invalidateUnlessLocked();
}

// Resize is what moves the paint origin and text size to match the border inset.
void TRtCustomRtfEdit::SetBorderStyle(TBorderStyle Value) { setThen(borderStyle_, Value, [this] { Resize(); }); }

void TRtCustomRtfEdit::SetScrollBars(TScrollStyle Value) {
    scrollBars_ = Value;
    // Only bars excluded by the style are hidden here; the update calls then show allowed bars
    // where the content needs them.
    if (Value == ssNone || Value == ssVertical) ShowScrollBar(sbHorizontal, false);
    if (Value == ssNone || Value == ssHorizontal) ShowScrollBar(sbVertical, false);
    UpdateHorzScrollBar();
    UpdateVertScrollBar();
}

// ---------------------------------------------------------------- Font view

TFont* TRtCustomRtfEdit::EditFont() {
    const TCharAttr& a = rtfText_->CurAttr;
    const TTextHeader& h = *rtfText_->Header;
    fillingEditFont_ = true;
    // The low four bits of Colors index the header palette, and index 0 is shown as black.
    int colour = a.Colors & 0x0F;
    editFont_.SetColor(colour ? RGB(h.Palette[colour].Red, h.Palette[colour].Green, h.Palette[colour].Blue)
                              : clBlack);
    // A font index out of the usable range, or one with an empty name, leaves the previous name in
    // editFont_; a zero size likewise keeps the old size.
    if (a.Font < rtFontsUsable && !h.FontName[a.Font].empty()) editFont_.SetName(h.FontName[a.Font]);
    if (a.Size) editFont_.SetSize(a.Size);
    editFont_.SetStyle(fontStylesOf(a.Style));
    fillingEditFont_ = false;
    return &editFont_;
}

// Applies a font a user changed back to the attributes at the caret, setting a mask bit only for
// the parts it maps.
void TRtCustomRtfEdit::editFontChanged() {
    if (fillingEditFont_) return;
    TCharAttr a = rtfText_->CurAttr;
    int mask = 0;
    if (!editFont_.Name().empty()) {
        int index = FontIndex(editFont_.Name());
        if (index != a.Font) {
            a.Font = static_cast<uint8_t>(index);
            mask |= amFont;
        }
    }
    int size = editFont_.Size();
    // Sizes are clamped into a byte: 300 becomes 255, and 0 or a negative size becomes 1.
    a.Size = static_cast<uint8_t>(size >= 256 ? 255 : std::max(size, 1));
    mask |= amSize;
    uint8_t style = 0;
    TFontStyles fs = editFont_.Style();
    if (fs.Contains(fsBold)) style |= stBold;
    if (fs.Contains(fsItalic)) style |= stItalic;
    if (fs.Contains(fsUnderline)) style |= stUnderline;
    if (fs.Contains(fsStrikeOut)) style |= stStrikeOut;
    a.Style = style;
    TColor rgb = ColorToRGB(editFont_.Color());
    const TTextHeader& h = *rtfText_->Header;
    // Only an exact RGB match among the first 15 palette entries changes the colour; with no match
    // the text colour is left out of the mask.
    for (int i = 0; i < 15; ++i)
        if (RGB(h.Palette[i].Red, h.Palette[i].Green, h.Palette[i].Blue) == rgb) {
            // The high four bits of Colors are kept, and only the text colour index in the low
            // bits is replaced.
            a.Colors = static_cast<uint8_t>((a.Colors & 0xF0) | i);
            mask |= amTextColor;
            break;
        }
    // The font's styles replace those of the text; script and hidden stay.
    rtfText_->SetCurrentAttr(a, mask | amReplaceStyle);
    rtfText_->ReformatAll();
    invalidateUnlessLocked();
}

int TRtCustomRtfEdit::FontIndex(const std::string& Name) {
    // Names longer than rtFontNameMax are cut before going to the header's font table, whose
    // returned index is used as the font number.
    return rtfText_->Header->AddFont(Name.substr(0, rtFontNameMax));
}

// ---------------------------------------------------------------- text

void TRtCustomRtfEdit::Clear() {
    rtfText_->Clear();
    // The edit font view goes back to the default Arial, 13-pixel black settings from the
    // constructor.
    editFont_.Assign(defaultFont_);
    rtfText_->ReformatAll();
    invalidateUnlessLocked();
}

void TRtCustomRtfEdit::SelectAll() {
    rtfText_->SelectRange(0, selectAllEnd);
    invalidateUnlessLocked();
}

void TRtCustomRtfEdit::InsertText(const std::string& p) {
    takeFocus();
    if (!CanChange()) return;
    // Insert mode is forced for this call and then restored, so inserted text never overwrites
    // text while the user is in overwrite mode.
    bool was = rtfText_->InsertMode;
    rtfText_->InsertMode = true;
    rtfText_->InputText(p);
    rtfText_->InsertMode = was;
    Change();
    ReformatAll();
}

void TRtCustomRtfEdit::SetTextBuf(const std::string& p) {
    // Only the text before the first zero byte is loaded; a buffer that starts with zero clears
    // the control.
    std::string text = p.substr(0, p.find('\0'));
    if (text.empty()) {
        Clear();
        return;
    }
    // The load format is switched to automatic detection for this load only and restored on both
    // the allowed and refused paths.
    TRtLoadFormat saved = rtfText_->LoadFormat;
    if (CanChange()) {
        rtfText_->LoadFormat = AutomaticFormat;
        Clear();
        TMemoryStream stream;
        stream.Write(text.data(), static_cast<int>(text.size()));
        stream.SetPosition(0);
        rtfText_->LoadFromStream(&stream);
        rtfText_->ReformatAll();
    } else {
        rtfText_->Status = rtStatusRefused;
    }
    rtfText_->LoadFormat = saved;
    Change();
    invalidateUnlessLocked();
}

std::string TRtCustomRtfEdit::AsString() {
    std::string all = rtfText_->GetText();
    return all;
}

int TRtCustomRtfEdit::SelStart() {
    int start = 0, length = 0;
    rtfText_->GetBlockRange(start, length);
    // With no selection this returns 0, whatever start position the document reports.
    return length > 0 ? start : 0;
}

int TRtCustomRtfEdit::SelLength() {
    int start = 0, length = 0;
    rtfText_->GetBlockRange(start, length);
    return length;
}

int TRtCustomRtfEdit::CaretIndex() {
    int ch = 0, line = 0, par = 0, parChar = 0;
    // Only the overall character index is used; the line, paragraph and in-paragraph values are
    // discarded.
    rtfText_->GetCursorIndex(ch, line, par, parChar);
    return ch;
}

void TRtCustomRtfEdit::SetCaretIndex(int Value) {
    rtfText_->SetCursorIndex(Value, 0, 0, 0);
    ReformatAll();
}

void TRtCustomRtfEdit::ReformatAll() {
    rtfText_->ReformatAll();
    rtfText_->UpdateCaret();
    invalidateUnlessLocked();
}

void TRtCustomRtfEdit::InsertGraphic(TGraphic* obj) {
    if (!obj || !CanChange()) return;
    // Takes either a picture wrapping a graphic or a graphic itself, but only bitmaps are
    // inserted; anything else returns silently.
    auto* picture = dynamic_cast<TPicture*>(obj);
    TGraphic* graphic = picture ? picture->Graphic() : obj;
    auto* bitmap = dynamic_cast<TBitmap*>(graphic);
    if (!bitmap) return;
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    // The document owns the copy under a number of its own.
    int number = 0;
    // If InsertObject throws, the unique_ptr still frees the copy; after the call, ownership
    // passes to the document and the pointer is released.
    rtfText_->InsertObject(copy.get(), number);
    copy.release();
    ReformatAll();
}

// ---------------------------------------------------------------- edits

bool TRtCustomRtfEdit::CanChange() {
    endScrollTracking();
    if (GetReadOnly() || rtfText_->ReadOnly) return false;
    // Any permission marks the text modified, even if the caller then changes nothing.
    modified_ = true;
    return true;
}

void TRtCustomRtfEdit::Change() {
    if (OnChange) OnChange(this);
}

void TRtCustomRtfEdit::DeleteSelection() {
    rtfText_->DeleteBlock();
    ReformatAll();
}

void TRtCustomRtfEdit::HideSelection() {
    // Collapses the block onto the caret and clears its start, removing the highlight without
    // moving the caret.
    if (!rtfText_->HasBlock()) return;
    rtfText_->SetBlockEnd(rtfText_->CurPar, rtfText_->CurLine, false, rtfText_->CurPos);
    rtfText_->BlockStartPar = nullptr;
    rtfText_->BlockStartLine = nullptr;
    rtfText_->Repaint();
}

// ---------------------------------------------------------------- clipboard

TClipboardFormat TRtCustomRtfEdit::RichTextFormat() { return RegisterClipboardFormat(rtClipboardFormatName); }

// Sets SaveFormat and leaves it set; CopyToClipboard saves and restores the caller's format around
// its two calls.
std::string TRtCustomRtfEdit::copyAs(TRtLoadFormat Format) {
    rtfText_->SaveFormat = Format;
    TMemoryStream stream;
    rtfText_->SaveBlockToStream(&stream);
    // The buffer is sized from the stream's length before reading, and an empty stream skips the
    // read.
    std::string bytes(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    if (!bytes.empty()) stream.Read(bytes.data(), static_cast<int>(bytes.size()));
    // The clipboard of this platform carries lengths, so the Windows block's trailing zeros stay off.
    return bytes.substr(0, bytes.find('\0'));
}

// Nothing is copied unless a non-empty block exists; both the rich and the plain form are produced
// before the clipboard is opened.
void TRtCustomRtfEdit::CopyToClipboard() {
    if (!rtfText_->HasBlock() || SelLength() == 0) return;
    TRtLoadFormat saved = rtfText_->SaveFormat;
    std::string rtf, text;
    try {
        rtf = copyAs(FormatRTF);
        text = copyAs(FormatANSI);
    } catch (...) {
        rtfText_->SaveFormat = saved;
        throw;
    }
    rtfText_->SaveFormat = saved;
    TClipboard* clipboard = Clipboard();
    clipboard->Open();
    clipboard->Clear();
    // The rich form goes under the registered rich-text format and the plain form under CF_TEXT,
    // so other programs can paste either one.
    clipboard->SetData(RichTextFormat(), rtf);
    clipboard->SetData(CF_TEXT, text);
    clipboard->Close();
    // Listeners are told the clipboard now holds text, which can enable a paste command.
    SendEditState();
}

void TRtCustomRtfEdit::CutToClipboard() {
    if (!rtfText_->HasBlock() || SelLength() == 0) return;
    // The block is copied before it is deleted, so a failed copy throws before any text is lost.
    if (GetReadOnly() || !CanChange()) return;
    CopyToClipboard();
    rtfText_->DeleteBlock();
    ReformatAll();
}

// Replaces any selection with the given bytes, parsed as rich text or as plain text depending on
// Rich.
void TRtCustomRtfEdit::readAtCaret(const std::string& Bytes, bool Rich) {
    std::string bytes = Bytes.substr(0, Bytes.find('\0'));
    // Plain text keeps its tabs and line ends; other control codes would
    // become object codes, page breaks or stray bytes.
    if (!Rich)
        std::erase_if(bytes, [](char c) { return !isTextByte(static_cast<unsigned char>(c)) && c != '\r' && c != '\n'; });
    TMemoryStream stream;
    stream.Write(bytes.data(), static_cast<int>(bytes.size()));
    // The reader's stream ends with a zero byte after the text bytes.
    char zero = 0;
    stream.Write(&zero, 1);
    stream.SetPosition(0);
    if (rtfText_->HasBlock()) rtfText_->DeleteBlock();
    if (Rich) {
        TRtRtfReader reader;
        rtfText_->ReadText(&stream, &reader);
    } else {
        TRtTextReader reader;
        rtfText_->ReadText(&stream, &reader);
    }
    ReformatAll();
}

// Formats are tried in this order: rich text, then plain text, then a picture; only the first one
// present is pasted.
void TRtCustomRtfEdit::PasteFromClipboard() {
    if (GetReadOnly() || !CanChange()) return;
    TClipboard* clipboard = Clipboard();
    if (clipboard->HasFormat(RichTextFormat())) {
        readAtCaret(clipboard->GetData(RichTextFormat()), true);
    } else if (clipboard->HasFormat(CF_TEXT)) {
        readAtCaret(clipboard->GetData(CF_TEXT), false);
    } else if (clipboard->HasPicture()) {
        TBitmap picture;
        clipboard->GetPicture(picture);
        if (!picture.Empty()) InsertGraphic(&picture);
    }
    Invalidate();
}

void TRtCustomRtfEdit::SendEditState() {
    TClipboard* clipboard = Clipboard();
    bool notEmpty = clipboard->HasFormat(CF_TEXT) || clipboard->HasFormat(RichTextFormat());
    // The selection flag needs both a block and a positive length, matching the check that
    // CopyToClipboard makes.
    DoEditState(this, rtfText_->HasBlock() && SelLength() > 0, notEmpty);
}

void TRtCustomRtfEdit::DoEditState(TObject* Sender, bool selection_marked, bool clipboard_not_empty) {
    if (EditStateEvent) EditStateEvent(Sender, selection_marked, clipboard_not_empty);
}

// ---------------------------------------------------------------- caret

void TRtCustomRtfEdit::caretMoved() { refreshCaret(); }

bool TRtCustomRtfEdit::painting() const { return painting_; }

// Converts the document's caret position into client pixels, then moves or parks the caret window.
void TRtCustomRtfEdit::refreshCaret() {
    // The caret is a window of its own; none is made or moved in the middle of a paint.
    if (!windowCreated_ || painting_) return;
    TRtRTFTextInput& t = *rtfText_;
    // The horizontal offset is added while the vertical one is subtracted; this matches the
    // negation of LeftOffset in UpdateHorzScrollBar.
    int x = t.CaretX + t.LeftOffset + t.PaintLeft;
    int y = t.CaretY - t.TopOffset + t.PaintTop;
    // A caret outside the client area is parked at x = -10, out of view, instead of being hidden,
    // so it keeps its size.
    if (x > 0 && x < Width() && y > -t.CaretHeight && y < Height())
        caret_->SetPosSize(x, y, caret_->CaretWidth, t.CaretHeight);
    else
        caret_->SetPosSize(-10, 0, caret_->CaretWidth, t.CaretHeight);
}

// ---------------------------------------------------------------- keys

void TRtCustomRtfEdit::KeyDown(Word& Key, TShiftState Shift) {
    // The base handler may clear Key to consume it; a cleared key or a hidden control skips all
    // handling below.
    TCustomControl::KeyDown(Key, Shift);
    if (Key == 0 || !Visible()) return;
    TRtRTFTextInput& t = *rtfText_;
    bool shift = Shift.Contains(ssShift), ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt);
    switch (Key) {
    case VK_TAB:
        // Shift+Tab and Ctrl+Tab go to events, plain Tab inserts a tab, and other combinations do
        // nothing; every Tab is consumed.
        if (shift && !ctrl && !alt) {
            if (ShiftTabPressed) ShiftTabPressed(this);
        } else if (ctrl && !shift && !alt && CtrlTabPressed) {
            CtrlTabPressed(this);
        } else if (!shift && !ctrl && !alt) {
            if (CanChange()) {
                t.InputText("\t");
                Change();
            }
        }
        Key = 0;
        break;
    case VK_RETURN:
        // Only Ctrl+Enter is handled and consumed here; plain Enter stays for KeyPress, which
        // inserts it as '\r'.
        if (ctrl) {
            if (CanChange()) {
                t.InputText(std::string(1, pageBreakChar));
                Change();
            }
            Key = 0;
        }
        break;
    case VK_PRIOR:
    case VK_NEXT:
        // Ctrl+PageUp or PageDown scrolls the view without moving the caret; without Ctrl the
        // caret moves, and Shift extends the block.
        if (ctrl)
            t.VScroll(Key == VK_PRIOR ? scPageUp : scPageDown, 0);
        else
            t.MoveCursor(Key == VK_PRIOR ? cmPageUp : cmPageDown, shift);
        break;
    case VK_HOME:
    case VK_END:
        if (ctrl)
            t.MoveCursor(Key == VK_HOME ? cmDocStart : cmDocEnd, shift);
        else
            t.MoveCursor(Key == VK_HOME ? cmLineStart : cmLineEnd, shift);
        break;
    case VK_LEFT:
    case VK_RIGHT:
        // Arrow keys without Shift drop the selection first, so the caret moves from its own place
        // and does not extend the old block.
        if (!shift) HideSelection();
        if (Key == VK_LEFT)
            ctrl ? t.WordLeft(1, shift, true) : t.CursorLeft(1, shift, true);
        else
            ctrl ? t.WordRight(1, shift, true) : t.CursorRight(1, shift, true);
        break;
    case VK_UP:
    case VK_DOWN:
        if (!shift) HideSelection();
        Key == VK_UP ? t.CursorUp(1, shift, true) : t.CursorDown(1, shift, true);
        break;
    case VK_INSERT:
        // Ctrl+Insert copies, Shift+Insert pastes, and plain Insert switches between insert and
        // overwrite modes.
        if (ctrl) {
            CopyToClipboard();
        } else if (shift) {
            if (CanChange()) {
                PasteFromClipboard();
                Change();
            }
        } else {
            SetInserting(!Inserting());
        }
        break;
    case VK_DELETE:
        if (shift || ctrl) {
            if (CanChange()) {
                CutToClipboard();
                Change();
            }
        } else if (CanChange()) {
            // Plain Delete goes through the same InputText path as typed characters, as the code
            // 0x7f.
            t.InputText(std::string(1, '\x7f'));
            Change();
        }
        break;
    default:
        break;
    }
    refreshCaret();
}

void TRtCustomRtfEdit::KeyPress(char& Key) {
    TCustomControl::KeyPress(Key);
    switch (Key) {
    case 0:
        return;
    case 3:  // Ctrl+C: copying changes nothing, so it needs no permission
        CopyToClipboard();
        break;
    case 22:  // Ctrl+V: nothing lands where it cannot be stored
        if (CanChange()) {
            PasteFromClipboard();
            Change();
        }
        break;
    case 24:  // Ctrl+X
        if (CanChange()) {
            CutToClipboard();
            ReformatAll();
            Change();
        }
        break;
    // Tab is handled in KeyDown, and the line feed that Ctrl+Enter produces is ignored here, so
    // neither one is inserted twice.
    case 9:
    case 10:
        break;
    default:
        // Ctrl+letter and Escape arrive as control codes: of those only Enter
        // and Backspace edit the text.
        if (!isTextByte(static_cast<unsigned char>(Key)) && Key != '\b' && Key != '\r') break;
        if (CanChange()) {
            // Typed text never takes the hidden flag, even when the caret sits after a hidden run
            // such as a link stamp.
            rtfText_->CurAttr.Special &= static_cast<uint8_t>(~spHidden);
            rtfText_->InputText(std::string(1, Key));
            Change();
        }
        break;
    }
    refreshCaret();
}

// ---------------------------------------------------------------- mouse

bool TRtCustomRtfEdit::hyperlinkAt(int X, int Y) {
    TRtRTFTextInput& t = *rtfText_;
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int x = X - t.LeftOffset - t.PaintLeft, y = Y + t.TopOffset - t.PaintTop;
    t.FindLineAt(x, y, par, line);
    // FindLineAt can return a line that does not span y, so the vertical range is checked again;
    // lines without an attribute array have no links.
    if (!line || !line->Attr || y < line->Y || y > line->Y + line->Height) return false;
    int i = t.XToChar(par, line, x);
    // A point past the last character of the line, for example in the blank area to its right,
    // counts as no link.
    if (i >= line->Length) return false;
    return (line->Attr[i].Style & stHyperlink) != 0;
}

// Hit-tests the object rectangles from the last layout; each rectangle is half-open, and the first
// rectangle containing the point wins.
TObjectEntry* TRtCustomRtfEdit::objectAt(int X, int Y) {
    TRtRTFTextInput& t = *rtfText_;
    int x = X - t.LeftOffset - t.PaintLeft, y = Y + t.TopOffset - t.PaintTop;
    for (int i = 0; i < t.ObjectRectCount; ++i) {
        const TRtObjectRect& r = t.ObjectRects[i];
        if (x < r.X || x >= r.X + r.Width || y < r.Y || y >= r.Y + r.Height) continue;
        // A rectangle is matched to its entry by object pointer; a rectangle with no matching
        // entry is skipped.
        for (TObjectEntry& e : t.Objects)
            if (e.Obj == r.Object) return &e;
    }
    return nullptr;
}

TObjectEntry* TRtCustomRtfEdit::selectedObject() {
    TRtRTFTextInput& t = *rtfText_;
    const TRtSelectedObject& s = t.SelectedObject;
    // A zero tag and a zero number together mean that no object is selected.
    if (!s.Tag && !s.Number) return nullptr;
    return t.FindObject(s.Tag, s.Number);
}

bool TRtCustomRtfEdit::clickTest(int X, int Y) {
    TRtRTFTextInput& t = *rtfText_;
    // Embedded objects first: a hit selects the object and ends the test.
    if (TObjectEntry* hit = objectAt(X, Y)) {
        // Objects with a number are selected by number; the rest are selected by tag.
        if (hit->Number)
            t.SelectObject(hit->Number, false);
        else
            t.SelectObject(hit->Tag, true);
        t.Repaint();
        Invalidate();
        return true;
    }
    TParagraph* par = nullptr;
    TLine* line = nullptr;
    int x = X - t.LeftOffset - t.PaintLeft, y = Y + t.TopOffset - t.PaintTop;
    t.FindLineAt(x, y, par, line);
    if (!line || y < line->Y || y > line->Y + line->Height) return false;
    int i = std::min<int>(t.XToChar(par, line, x), line->Length);
    if (line->Attr && i < line->Length && (line->Attr[i].Style & stHyperlink)) {
        // Back to the run's first character, across the end of earlier lines.
        TLine* l = line;
        while (true) {
            if (i > 0 && (l->Attr[i - 1].Style & stHyperlink)) {
                --i;
            } else if (i == 0 && l->Prev && l->Prev->Length && l->Prev->Attr &&
                       (l->Prev->Attr[l->Prev->Length - 1].Style & stHyperlink)) {
                l = l->Prev;
                i = l->Length - 1;
            } else {
                break;
            }
        }
        std::string text, stamp;
        // Visible link characters build text; hidden characters after it build stamp, up to
        // rtMaxStampLength. The run ends at any other character, or at a visible link character
        // once stamp has begun.
        while (l) {
            if (i >= l->Length) {
                l = l->Next;
                i = 0;
                continue;
            }
            const TCharAttr& a = l->Attr[i];
            if (text.size() && (a.Special & spHidden)) {
                if (static_cast<int>(stamp.size()) >= rtMaxStampLength) break;
                stamp += l->Text[i];
            } else if ((a.Style & stHyperlink) && stamp.empty()) {
                text += l->Text[i];
            } else {
                break;
            }
            ++i;
        }
        // The number counts lines from the document's first line up to the clicked line, starting
        // at 0, and not up to the line where the run starts.
        int32_t lineNumber = 0;
        for (TParagraph* p = t.FirstPar; p; p = p->Next)
            for (TLine* m = p->FirstLine; m; m = m->Next) {
                if (m == line) goto counted;
                ++lineNumber;
            }
    counted:
        if (HyperLinkEvent) HyperLinkEvent(this, text, stamp, lineNumber);
        return true;
    }
    // A double-click outside a link selects the word at the click, unless block marking is off or
    // one-click links are on. It still returns false.
    if (!noBlockMarking_ && !oneClickHyperlink_) {
        t.ClickAt(X, Y, true, false);
        selectWordAt();
    }
    return false;
}

void TRtCustomRtfEdit::selectWordAt() {
    TRtRTFTextInput& t = *rtfText_;
    TLine* l = t.CurLine;
    if (!l) return;
    // Grows outward from the caret to the nearest blanks or tabs; a caret between two blanks
    // selects an empty block.
    int from = std::min<int>(t.CurPos, l->Length), to = from;
    while (from > 0 && !isBlankOrTab(l->Text[from - 1])) --from;
    while (to < l->Length && !isBlankOrTab(l->Text[to])) ++to;
    t.SetBlockEnd(t.CurPar, l, false, from);
    t.SetBlockEnd(t.CurPar, l, true, to);
    t.CurPos = to;
    t.UpdateCaret();
    t.Repaint();
}

void TRtCustomRtfEdit::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseDown(Button, Shift, X, Y);
    if (!rtfText_->FirstPar) return;
    takeFocus();
    // Double-clicks, and every click when one-click links are on, test for objects and links
    // first; a hit ends the press here.
    if (!tracking_ && (Shift.Contains(ssDouble) || oneClickHyperlink_)) {
        if (clickTest(X, Y)) return;
        // A double-click that hits nothing has already selected a word in clickTest, so it does
        // not start a drag.
        if (Shift.Contains(ssDouble)) {
            tracking_ = false;
            return;
        }
    }
    lastButton_ = Button;
    // A press in the sizing corner captures the mouse for the resize without moving the caret.
    if (objectResizeArmed_) {
        tracking_ = true;
        SetMouseCapture(true);
        return;
    }
    // Shift+click extends the block from the caret, and the press starts a drag that MouseMove
    // keeps extending.
    rtfText_->ClickAt(X, Y, true, Shift.Contains(ssShift));
    tracking_ = true;
    SetMouseCapture(true);
    refreshCaret();
}

void TRtCustomRtfEdit::MouseMove(TShiftState Shift, int X, int Y) {
    TCustomControl::MouseMove(Shift, X, Y);
    endScrollTracking();
    TRtRTFTextInput& t = *rtfText_;
    if (objectResizeArmed_ && tracking_) {
        if (TObjectEntry* e = selectedObject()) {
            const TRect& r = t.SelectedObject.Rect;
            // The new size runs from the object's top-left corner to the mouse, at least 2 pixels
            // each way; at 96 ppi a width of 96 pixels becomes exactly rtTwipsPerInch twips.
            int w = std::max(X - r.Left, 2), h = std::max(Y - r.Top, 2);
            int ppi = Screen->PixelsPerInch();
            e->WidthTw = w * rtTwipsPerInch / ppi;
            e->HeightTw = h * rtTwipsPerInch / ppi;
            // Every paragraph is marked dirty, because changing one object's size can reflow lines
            // anywhere.
            for (TParagraph* p = t.FirstPar; p; p = p->Next) p->Dirty |= dfAll;
            ReformatAll();
        }
        return;
    }
    if (!tracking_) {
        TObjectEntry* selected = selectedObject();
        const TRect& r = t.SelectedObject.Rect;
        // The corner is the square within rtObjectSizingCorner pixels inside the bottom-right
        // corner of the selected object, including its right and bottom edges.
        bool inCorner = selected && X > r.Right - rtObjectSizingCorner && X < r.Right + 1 &&
                        Y > r.Bottom - rtObjectSizingCorner && Y < r.Bottom + 1;
        if (inCorner) {
            // The cursor is saved only when it is not already the sizing cursor, so repeated moves
            // in the corner keep the first saved cursor.
            if (Cursor() != crSizeNWSE) savedCursor_ = Cursor();
            SetCursor(crSizeNWSE);
            objectResizeArmed_ = true;
            return;
        }
        // Armed state stays only while the mouse is in the corner.
        if (objectResizeArmed_) {
            objectResizeArmed_ = false;
            SetCursor(savedCursor_);
        }
    }
    if (tracking_) t.ClickAt(X, Y, true, true);
    // Hyperlink hover is tracked only when a link cursor is set; the cursor from before the hover
    // is saved once and restored when the pointer leaves.
    if (hyperLinkCursor_ != crDefault) {
        if (hyperlinkAt(X, Y)) {
            if (!hyperCursorShown_) {
                savedCursor_ = Cursor();
                hyperCursorShown_ = true;
            }
            SetCursor(hyperLinkCursor_);
        } else if (hyperCursorShown_) {
            hyperCursorShown_ = false;
            SetCursor(savedCursor_);
        }
    }
    // Outside a link hover the I-beam is set again on every move, replacing a cursor restored just
    // above.
    if (!hyperCursorShown_) SetCursor(crIBeam);
    refreshCaret();
}

void TRtCustomRtfEdit::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomControl::MouseUp(Button, Shift, X, Y);
    bool was = tracking_;
    tracking_ = false;
    // Ending a plain drag extends the block to the release point; Shift releases and object
    // resizes skip this.
    if (was && !Shift.Contains(ssShift) && !objectResizeArmed_) rtfText_->ClickAt(X, Y, true, true);
    if (objectResizeArmed_) {
        objectResizeArmed_ = false;
        SetCursor(savedCursor_);
    }
    refreshCaret();
    SetMouseCapture(false);
}

// ---------------------------------------------------------------- scrolling

void TRtCustomRtfEdit::showScrollRange(TScrollBarKind Kind, bool Shown) {
    // A hidden bar also gets an empty range, so a stale position cannot leave it looking
    // scrollable.
    SetScrollRange(Kind, 0, Shown ? rtScrollRange : 0);
    ShowScrollBar(Kind, Shown);
}

// Applies a horizontal-bar hide that was held back while the user dragged a scroll bar. It is
// called from Paint, MouseMove and CanChange.
void TRtCustomRtfEdit::endScrollTracking() {
    if (!scrollTracking_) return;
    scrollTracking_ = false;
    if (horzHidePending_) {
        horzHidePending_ = false;
        showScrollRange(sbHorizontal, false);
    }
}

void TRtCustomRtfEdit::UpdateHorzScrollBar() {
    if (!windowCreated_ || (scrollBars_ != ssHorizontal && scrollBars_ != ssBoth)) return;
    TRtRTFTextInput& t = *rtfText_;
    int docWidth = t.Header->TextWidthPx, visible = t.WindowWidth;
    // Shown only without word wrap, when the text is at least as wide as the view and the client
    // area.
    if (!t.WordWrap && docWidth >= visible && ClientWidth() <= docWidth) {
        showScrollRange(sbHorizontal, true);
        // Example: with width 1000, a 500-pixel view and LeftOffset -250, the position is 250 *
        // rtScrollRange / 500, half the range. Equal widths give 0 and avoid dividing by zero.
        SetScrollPos(sbHorizontal, docWidth == visible ? 0 : -t.LeftOffset * rtScrollRange / (docWidth - visible));
    } else if (scrollTracking_) {
        // Hiding the bar during a scroll drag is postponed, so the bar does not vanish under the
        // mouse.
        horzHidePending_ = true;
    } else {
        showScrollRange(sbHorizontal, false);
    }
}

void TRtCustomRtfEdit::UpdateVertScrollBar() {
    if (!windowCreated_ || (scrollBars_ != ssVertical && scrollBars_ != ssBoth)) return;
    TRtRTFTextInput& t = *rtfText_;
    int docHeight = t.DocHeight, visible = t.WindowHeight;
    // When the whole document fits, any vertical offset is reset and the text is laid out again
    // before the bar is hidden.
    if (docHeight < visible) {
        if (t.TopOffset > 0) {
            t.TopOffset = 0;
            t.ReformatAll();
        }
        showScrollRange(sbVertical, false);
        return;
    }
    showScrollRange(sbVertical, true);
    // The position scales TopOffset into 0..rtScrollRange; for example, 300 of 600 scrollable
    // pixels gives half the range.
    SetScrollPos(sbVertical, docHeight == visible ? 0 : t.TopOffset * rtScrollRange / (docHeight - visible));
}

void TRtCustomRtfEdit::HScrollMessage(int Code, int Pos) {
    // Codes outside 0..scEndScroll are ignored; accepted codes start scroll tracking until
    // endScrollTracking runs.
    if (Code < 0 || Code > scEndScroll) return;
    scrollTracking_ = true;
    TRtRTFTextInput& t = *rtfText_;
    // Only the low 16 bits of Pos are used, scaled from the scroll range back to pixels of
    // scrollable width.
    t.HScroll(Code, (Pos & 0xFFFF) * (t.Header->TextWidthPx - t.WindowWidth) / rtScrollRange);
    refreshCaret();
}

void TRtCustomRtfEdit::VScrollMessage(int Code, int Pos) {
    if (Code < 0 || Code > scEndScroll) return;
    scrollTracking_ = true;
    TRtRTFTextInput& t = *rtfText_;
    t.VScroll(Code, (t.DocHeight - t.WindowHeight) * (Pos & 0xFFFF) / rtScrollRange);
    refreshCaret();
}

void TRtCustomRtfEdit::Scroll(TScrollBarKind Kind, TScrollCode Code, int Pos) {
    TCustomControl::Scroll(Kind, Code, Pos);
    if (Kind == sbHorizontal)
        HScrollMessage(Code, Pos);
    else
        VScrollMessage(Code, Pos);
}

// ---------------------------------------------------------------- hooks

void TRtCustomRtfEdit::RulerChanged(TObject*, TRtSelNr&, int, int, bool) {}
// These hooks and RulerChanged have empty bodies here, so calling them changes nothing.
void TRtCustomRtfEdit::ToolbarIcon(TObject*, TRtSelNr&, const std::string&, int, int, int) {}
void TRtCustomRtfEdit::ToolbarList(TObject*, TRtSelNr&, const std::string&, int) {}
void TRtCustomRtfEdit::RulerClicked(TObject*, bool, uint32_t) {}
void TRtCustomRtfEdit::StatusBarUpdate(TObject*) {}
