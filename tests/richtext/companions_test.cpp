// The rich-text companions: the ruler driven by the mouse, the toolbar's
// build and its link to whichever control has the focus, and the status
// bar's definition lines.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "RtEditFixture.h"
#include "richtext/RtHeader.h"
#include "richtext/RtRuler.h"
#include "richtext/RtStatus.h"
#include "richtext/RtTbar.h"
#include "ui/ScrollBar.h"
#include "ui/StdCtrls.h"

namespace {

// Fixture for the companion tests: each helper makes a control owned by and parented to the
// fixture's form, so the form frees whatever a test does not delete itself.
class RtCompanions : public RtEditFixture {
protected:
    // The editor wraps words, so its paragraph and line structure depends on the width given here.
    TRtCustomRichText* addEditor(int x, int y, int w, int h) {
        auto* e = new TRtCustomRichText(form.get());
        e->SetParent(form.get());
        e->SetBounds(x, y, w, h);
        e->SetWordWrap(true);
        return e;
    }
    // Rulers are always 500 pixels wide and 24 high and start in inches, so UnitPixels starts at
    // 96 until a test switches units.
    TRtRuler* addRuler(int y) {
        auto* r = new TRtRuler(form.get());
        r->SetParent(form.get());
        r->SetBounds(0, y, 500, 24);
        r->SetUnits(Inch);
        return r;
    }
    // The narrative form's toolbar.
    TRtToolBar* addNarrativeToolBar() {
        auto* bar = new TRtToolBar(form.get());
        bar->SetParent(form.get());
        bar->SetBounds(0, 0, 500, 31);
        // Two lists plus seven status, two action and three edit icons make the twelve speed
        // buttons the build test counts.
        bar->Setsel_ListBoxes({SelFontName, SelFontSize});
        bar->Setsel_StatusIcons({SelNormal, SelBold, SelItalic, SelUnder, SelLeft, SelRight, SelCenter});
        bar->Setsel_ActionIcons({SelPrint, SelPrintSetup});
        bar->Setsel_EditIcons({SelCopy, SelCut, SelPaste});
        return bar;
    }
};

// Only direct children that are speed buttons count, so the font lists and any other child
// controls are left out.
int countSpeedButtons(TRtToolBar* bar) {
    int n = 0;
    for (int i = 0; i < bar->ControlCount(); ++i) n += dynamic_cast<TSpeedButton*>(bar->Controls(i)) ? 1 : 0;
    return n;
}

}  // namespace

TEST_F(RtCompanions, LowDragOnTheLeftMarkerMovesBothIndentsInGridSteps) {
    TRtRuler* ruler = addRuler(0);
    TRtCustomRichText* e = addEditor(0, 24, 500, 200);
    e->SetRtRuler(ruler);
    show();
    e->SetFocus();
    type(e, "An indented paragraph");
    // The lower edge of the left marker grabs the first-line marker along with it; the drag of 30
    // pixels is then snapped by the ruler.
    TRect left = ruler->MarkerRect(rtMarkerLeft);
    int lowY = left.Bottom - 1;
    int x = (left.Left + left.Right) / 2;
    drag(ruler, x, lowY, x + 30, lowY);

    TParagraph* p = e->RtfText()->CurPar;
    EXPECT_GT(p->IndentLeft, 0);
    // Any indent a drag produces must be a whole multiple of 144; the streamed message shows the
    // value when it is not.
    EXPECT_EQ(p->IndentLeft % 144, 0) << p->IndentLeft;
    EXPECT_EQ(p->IndentFirst, p->IndentLeft) << "the first-line marker came along";
    // The header's current paragraph settings must mirror the paragraph itself after a drag.
    EXPECT_EQ(e->RtfText()->Header->Current.IndentLeft, p->IndentLeft);

    // A high grab moves the left indent alone.
    int before = p->IndentFirst;
    // The marker moved with the first drag, so its rectangle is read again before the second grab.
    left = ruler->MarkerRect(rtMarkerLeft);
    int highY = left.Top + 1;
    x = (left.Left + left.Right) / 2;
    drag(ruler, x, highY, x + 30, highY);
    EXPECT_EQ(p->IndentFirst, before);
    EXPECT_GT(p->IndentLeft, before);
    EXPECT_EQ(p->IndentLeft % 144, 0);
}

TEST_F(RtCompanions, RightMarkerNeverCrossesTheLeftOne) {
    TRtRuler* ruler = addRuler(0);
    TRtCustomRichText* e = addEditor(0, 24, 500, 200);
    e->SetRtRuler(ruler);
    show();
    e->SetFocus();
    type(e, "text");
    TRect right = ruler->MarkerRect(rtMarkerRight);
    int y = (right.Top + right.Bottom) / 2;
    mouse(ruler, QEvent::MouseButtonPress, (right.Left + right.Right) / 2, y);
    // Read after the press only, so the press alone must not change the right indent.
    int grabbed = e->RtfText()->Header->Current.IndentRight;
    // The move goes 20 pixels past the left marker's left edge; the expectations below show the
    // whole move is refused, not clamped to the left marker.
    mouse(ruler, QEvent::MouseMove, ruler->MarkerRect(rtMarkerLeft).Left - 20, y);
    mouse(ruler, QEvent::MouseButtonRelease, ruler->MarkerRect(rtMarkerLeft).Left - 20, y);
    EXPECT_EQ(e->RtfText()->Header->Current.IndentRight, grabbed);
    EXPECT_EQ(e->RtfText()->CurPar->IndentRight, grabbed);
    EXPECT_GE(ruler->MarkerRect(rtMarkerRight).Left, ruler->MarkerRect(rtMarkerLeft).Left);
}

TEST_F(RtCompanions, ClickingAnEmptyPlaceAddsALeftTabAndAgainMakesItRight) {
    TRtRuler* ruler = addRuler(0);
    TRtCustomRichText* e = addEditor(0, 24, 500, 200);
    e->SetRtRuler(ruler);
    show();
    e->SetFocus();
    // The typed tab puts a tab character in the paragraph the ruler edits.
    type(e, "a\tb");
    TTextHeader& h = *e->RtfText()->Header;
    // 150 pixels to the right of the ruler's text origin, at half height, where no marker sits.
    int x = ruler->LeftOffset() + 150, y = ruler->Height() / 2;
    // A paragraph keeps only a bit mask of used slots; each slot's kind lives in the header's
    // shared table, so kinds are gathered slot by slot up to rtTabsUsable.
    auto tabsOfParagraph = [&] {
        std::vector<TTabKind> kinds;
        uint32_t set = e->RtfText()->CurPar->TabSet;
        for (int slot = 0; slot < rtTabsUsable; ++slot)
            if ((set >> slot) & 1u) kinds.push_back(h.TabKind[slot]);
        return kinds;
    };
    click(ruler, x, y);
    EXPECT_EQ(tabsOfParagraph(), std::vector<TTabKind>{tkLeft});
    // A second click on the same spot changes the existing tab's kind instead of adding another,
    // so the list stays at one entry.
    click(ruler, x, y);
    EXPECT_EQ(tabsOfParagraph(), std::vector<TTabKind>{tkRight});
    EXPECT_EQ(h.Current.TabSet, e->RtfText()->CurPar->TabSet);
}

// 96 pixels per inch divided by 2.54 centimetres is about 37.8, which the ruler rounds to 38.
TEST_F(RtCompanions, CentimetreUnitAt96DpiIs38Pixels) {
    TRtRuler* ruler = addRuler(0);
    ruler->SetUnits(Centimeter);
    EXPECT_EQ(ruler->UnitPixels(), 38);
    ruler->SetUnits(Inch);
    EXPECT_EQ(ruler->UnitPixels(), 96);
}

TEST_F(RtCompanions, NarrativeToolbarBuildsTwoListsAndTwelveButtons) {
    TRtToolBar* bar = addNarrativeToolBar();
    EXPECT_EQ(bar->ListCount(), 2);
    EXPECT_EQ(countSpeedButtons(bar), 12);
    ASSERT_TRUE(bar->List(rtListFontSize));
    // Size entries carry a leading blank, " 8" through " 72", so lookups must use the same form.
    EXPECT_EQ(bar->List(rtListFontSize)->Items()->Strings(0), " 8");
    EXPECT_EQ(bar->List(rtListFontSize)->Items()->Strings(bar->List(rtListFontSize)->Items()->Count() - 1), " 72");
    EXPECT_EQ(bar->FindIcon("RTI_BOLD")->Tag(), 2 + rtIconTagBase);
    EXPECT_EQ(bar->FindIcon("RTI_BOLD")->Hint(), "Bold");
    // Left alignment is the default, so its icon starts down before any editor is linked.
    EXPECT_TRUE(bar->FindIcon("RTI_LEFT")->Down());
    std::set<int> tags;
    // Tags must be unique across all twelve buttons, since a tag is what identifies an icon's
    // action.
    for (int i = 0; i < bar->IconCount(); ++i) tags.insert(bar->Icon(i).Button->Tag());
    EXPECT_EQ(tags.size(), 12u);

    // Removing every member frees the buttons; adding one back makes it again.
    bar->Setsel_StatusIcons({});
    bar->Setsel_ActionIcons({});
    bar->Setsel_EditIcons({});
    EXPECT_EQ(countSpeedButtons(bar), 0);
    bar->Setsel_StatusIcons({SelItalic});
    EXPECT_EQ(countSpeedButtons(bar), 1);
    EXPECT_EQ(bar->FindIcon("RTI_ITALIC")->Hint(), "Italic");
}

TEST_F(RtCompanions, ToolbarRowsWrapAndAnAlignedToolbarGrows) {
    TRtToolBar* bar = addNarrativeToolBar();
    bar->SetAlign(alTop);
    // A 160-pixel form is too narrow for one row of icons, so an alTop toolbar must wrap and grow.
    form->SetBounds(0, 0, 160, 200);
    show();
    bar->Setsel_EditIcons({SelCopy, SelCut, SelPaste, SelFind});
    EXPECT_GT(bar->Height(), 31);
    int lowest = 0;
    for (int i = 0; i < bar->ControlCount(); ++i) lowest = std::max(lowest, bar->Controls(i)->Top());
    // A control whose top lies below 8 pixels can only be on a second row.
    EXPECT_GT(lowest, 8) << "more than one row";
}

TEST_F(RtCompanions, SharedToolbarFollowsTheFocusedControl) {
    TRtToolBar* bar = addNarrativeToolBar();
    TRtCustomRichText* plain = addEditor(0, 40, 240, 150);
    TRtCustomRichText* bold = addEditor(250, 40, 240, 150);
    // One toolbar serves both editors; whichever has the focus drives it.
    plain->SetRtToolBar(bar);
    bold->SetRtToolBar(bar);
    show();
    bold->SetFocus();
    // Setting the caret attribute before typing makes "strong" bold while "quiet" keeps the normal
    // style.
    bold->RtfText()->CurAttr.Style = stBold;
    type(bold, "strong");
    plain->SetFocus();
    type(plain, "quiet");
    EXPECT_EQ(bar->Editor(), plain);
    EXPECT_FALSE(bar->FindIcon("RTI_BOLD")->Down());
    // The icons show the focused editor's caret style, so moving the focus must set them again
    // without any typing.
    EXPECT_TRUE(bar->FindIcon("RTI_NORMAL")->Down());
    bold->SetFocus();
    EXPECT_EQ(bar->Editor(), bold);
    EXPECT_TRUE(bar->FindIcon("RTI_BOLD")->Down());
    EXPECT_FALSE(bar->FindIcon("RTI_NORMAL")->Down());
}

TEST_F(RtCompanions, FreedCompanionsAreDroppedAndTheEditorGoesOn) {
    TRtToolBar* bar = addNarrativeToolBar();
    TRtRuler* ruler = addRuler(32);
    TRtCustomRichText* e = addEditor(0, 60, 480, 200);
    auto* label = new TLabel(form.get());
    label->SetParent(form.get());
    auto* scroll = new TScrollBar(form.get());
    scroll->SetParent(form.get());
    e->SetRtToolBar(bar);
    e->SetRtRuler(ruler);
    e->SetStatusLabel(label);
    e->SetExternVerScrollBar(scroll);
    show();
    e->SetFocus();
    type(e, "before");
    // The toolbar remembers the editor that last had the focus.
    EXPECT_EQ(bar->LastFocused(), e);

    // Deleting each companion must clear the editor's pointer to it, as the four checks below
    // require.
    delete bar;
    delete ruler;
    delete label;
    delete scroll;
    EXPECT_EQ(e->RtToolBar(), nullptr);
    EXPECT_EQ(e->RtRuler(), nullptr);
    EXPECT_EQ(e->StatusLabel(), nullptr);
    EXPECT_EQ(e->ExternVerScrollBar(), nullptr);
    // Typing and a new paragraph update the ruler and toolbar when there are
    // any; with both gone they must not be reached.
    type(e, " after");
    // A carriage return starts a new paragraph, a path that would normally refresh ruler and
    // toolbar.
    e->SendChar('\r');
    type(e, "next line");
    Application->ProcessMessages();

    // The other way round: the toolbar forgets a focused control that goes.
    TRtToolBar* second = addNarrativeToolBar();
    TRtCustomRichText* other = addEditor(0, 270, 480, 60);
    other->SetRtToolBar(second);
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_EQ(second->LastFocused(), other);
    // The toolbar must drop its reference when the focused editor is deleted, not keep a dangling
    // one.
    delete other;
    EXPECT_EQ(second->LastFocused(), nullptr);
}

TEST_F(RtCompanions, BoldFromTheToolbarSetsAndClearsTheSelection) {
    TRtToolBar* bar = addNarrativeToolBar();
    TRtCustomRichText* e = addEditor(0, 40, 480, 150);
    e->SetRtToolBar(bar);
    show();
    e->SetFocus();
    type(e, "make bold");
    // Ctrl+Shift+Left from the end selects the word "bold", characters 5 to 8 of "make bold".
    e->SendKey(VK_LEFT, {ssCtrl, ssShift});
    TSpeedButton* boldIcon = bar->FindIcon("RTI_BOLD");
    click(boldIcon, 4, 4);
    TLine* line = e->RtfText()->FirstPar->FirstLine;
    // Character 0, "m", lies outside the selection and must stay plain.
    EXPECT_FALSE(line->Attr[0].Style & stBold);
    EXPECT_TRUE(line->Attr[5].Style & stBold);
    EXPECT_TRUE(line->Attr[8].Style & stBold);
    // Changing attributes from the toolbar counts as a modification.
    EXPECT_TRUE(e->Modified());
    click(boldIcon, 4, 4);
    line = e->RtfText()->FirstPar->FirstLine;  // a re-wrap makes new lines
    EXPECT_FALSE(line->Attr[5].Style & stBold);
}

TEST_F(RtCompanions, SuperscriptReleasesSubscript) {
    auto* bar = new TRtToolBar(form.get());
    bar->SetParent(form.get());
    bar->SetBounds(0, 0, 500, 31);
    // Only the two position icons are built, so the toolbar holds just these buttons.
    bar->Setsel_StatusIcons({SelSuper, SelSub});
    TRtCustomRichText* e = addEditor(0, 40, 480, 150);
    e->SetRtToolBar(bar);
    show();
    e->SetFocus();
    TSpeedButton* sub = bar->FindIcon("RTI_SUB");
    TSpeedButton* super = bar->FindIcon("RTI_SUPER");
    click(sub, 4, 4);
    EXPECT_TRUE(sub->Down());
    EXPECT_TRUE(e->RtfText()->CurAttr.Style & stSubscript);
    // Superscript and subscript exclude each other: pressing one releases the other's button and
    // clears its style bit.
    click(super, 4, 4);
    EXPECT_TRUE(super->Down());
    EXPECT_FALSE(sub->Down());
    EXPECT_TRUE(e->RtfText()->CurAttr.Style & stSuperscript);
    EXPECT_FALSE(e->RtfText()->CurAttr.Style & stSubscript);
}

TEST_F(RtCompanions, FontSizeListChangesTheSelectionAndFollowsTheCaret) {
    TRtToolBar* bar = addNarrativeToolBar();
    TRtCustomRichText* e = addEditor(0, 40, 480, 150);
    e->SetRtToolBar(bar);
    show();
    e->SetFocus();
    type(e, "sized");
    e->SelectAll();
    TRtTBCombo* sizes = bar->List(rtListFontSize);
    // The leading blank in " 14" is needed, or IndexOf would not find the entry.
    sizes->SetItemIndex(sizes->Items()->IndexOf(" 14"));
    sizes->Click();
    EXPECT_EQ(e->RtfText()->FirstPar->FirstLine->Attr[0].Size, 14);
    // Home moves the caret into the resized text, and the list must show the size found there.
    e->SendKey(VK_HOME);
    EXPECT_EQ(sizes->Text(), " 14");
    // A size below 7 leaves the list.
    bar->SetListValue(rtSelFontSize, {}, 6);
    EXPECT_EQ(sizes->Text(), " 14");
}

TEST_F(RtCompanions, ReadOnlyControlRefusesAListChoiceWithStatus11) {
    TRtToolBar* bar = addNarrativeToolBar();
    TRtCustomRichText* e = addEditor(0, 40, 480, 150);
    e->SetRtToolBar(bar);
    show();
    e->SetFocus();
    type(e, "kept");
    e->SelectAll();
    // Read-only is set after the selection, so the list choice is what gets refused.
    e->SetReadOnly(true);
    TRtTBCombo* sizes = bar->List(rtListFontSize);
    sizes->SetItemIndex(sizes->Items()->IndexOf(" 20"));
    sizes->Click();
    // The refusal is reported through the editor's Status, not by an exception.
    EXPECT_EQ(e->Status(), rtStatusRefused);
    EXPECT_NE(e->RtfText()->FirstPar->FirstLine->Attr[0].Size, 20);
}

TEST(RtStatusBar, DefinitionLinesMakeTypedItems) {
    struct Case {
        std::string line;
        uint8_t kind;
        uint8_t flags;
        int width;  // 0: not checked
        std::string text;
    };
    // The cases pair the prefixes with flags: "@" framed, "$" sunken, "%" disabled, and a leading
    // number is the width; text after "=" is the item's text, a line with no kind becomes a string
    // item, and "@stPathName" without "=" keeps the whole line as its text.
    const std::vector<Case> cases = {
        {"@$120stStatus=Ready", stStatus, siFramed | siSunken, 120, "Ready"},
        {"Hello", stString, 0, 0, "Hello"},
        {"%40stfilename=", stFileName, siDisabled, 40, ""},
        {"$5stTxtFmt=FMT", stTxtFmt, siSunken, 30, "FMT"},
        {"@stPathName", stPathName, siFramed, 0, "@stPathName"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh bar for each case, so every line is parsed into the only item.
        TRtStatusBarBasic bar(nullptr);
        bar.SetBounds(0, 0, 600, 20);
        bar.Lines()->Add(c.line);
        ASSERT_EQ(bar.ItemCount(), 1);
        const TRtStatusItem& item = bar.Items(0);
        EXPECT_EQ(item.Kind, c.kind);
        EXPECT_EQ(item.Flags, c.flags);
        if (c.width) {
            EXPECT_EQ(item.RequestedWidth, c.width);
        }
        EXPECT_EQ(item.Text, c.text);
    }
}

TEST(RtStatusBar, AtMost23ItemsAndTheLastOneStretches) {
    TRtStatusBarBasic bar(nullptr);
    bar.SetBounds(0, 0, 600, 20);
    // Twenty-four lines are added, but the bar keeps at most 23 items and drops the rest.
    for (int i = 0; i < 24; ++i) bar.Lines()->Add("20stString=" + std::to_string(i));
    EXPECT_EQ(bar.ItemCount(), 23);

    TRtStatusBarBasic wide(nullptr);
    wide.SetBounds(0, 0, 600, 20);
    wide.Lines()->Add("100stStatus=a");
    wide.Lines()->Add("50stFileName=b");
    // The first item starts 2 pixels in; the next starts at 2 + 100 + 2 = 104, and the last item
    // stretches to 600 - 2 = 598.
    EXPECT_EQ(wide.Items(0).X, 2);
    EXPECT_EQ(wide.Items(0).Width, 100);
    EXPECT_EQ(wide.Items(1).X, 104);
    EXPECT_EQ(wide.Items(1).X + wide.Items(1).Width, 598);

    TRtStatusBarBasic narrow(nullptr);
    narrow.SetBounds(0, 0, 100, 20);
    narrow.Lines()->Add("100stStatus=a");
    narrow.Lines()->Add("100stFileName=b");
    // On a 100-pixel bar two 100-pixel items cannot fit, so the first is narrowed while the last
    // still ends at 100 - 2 = 98.
    EXPECT_LT(narrow.Items(0).Width, 100) << "squeezed";
    EXPECT_EQ(narrow.Items(1).X + narrow.Items(1).Width, 98);
}

TEST_F(RtCompanions, StatusBarShowsTheControlsPanelsAndReportsClicks) {
    auto* bar = new TRtStatusBarBasic(form.get());
    bar->SetParent(form.get());
    // Lines with no text after the kind get their text from the linked editor, "Ready" for status
    // and "rich" for the text format.
    bar->Lines()->Add("@$80stStatus");
    bar->Lines()->Add("$40stTxtFmt");
    bar->Lines()->Add("$stFileName= ");
    TRtCustomRichText* e = addEditor(0, 0, 480, 150);
    e->SetStatusBar(bar);
    show();
    e->SetFocus();
    EXPECT_EQ(bar->Items(0).Text, "Ready");
    EXPECT_EQ(bar->Items(1).Text, "rich");
    // SetItemText returns whether an item of that kind exists.
    EXPECT_TRUE(bar->SetItemText(stFileName, "notes.rtf"));
    EXPECT_FALSE(bar->SetItemText(stTime, "x")) << "no item of that kind";
    // Changing the editor's language translates the texts it supplied.
    e->SetLanguage(trtGerman);
    EXPECT_EQ(bar->Items(0).Text, "Bereit");
    e->SetLanguage(trtEnglish);
    // 255 is no item kind, so it shows whether the handler ran at all.
    uint8_t clicked = 255;
    bar->OnItemClick = [&](TObject*, int, uint8_t kind, const std::string&, int, int, int, TMouseButton, TShiftState) {
        clicked = kind;
    };
    click(bar, bar->Items(1).X + 5, bar->Height() / 2);
    EXPECT_EQ(clicked, stTxtFmt);
    // The gauge is added as the last item and stretches to the bar's width less 2.
    bar->SetShowGauge(true);
    EXPECT_EQ(bar->Items(bar->ItemCount() - 1).Kind, stGauge);
    EXPECT_EQ(bar->Items(bar->ItemCount() - 1).X + bar->Items(bar->ItemCount() - 1).Width, bar->Width() - 2);
    picture(bar, "rtedit_status_bar");
}

TEST_F(RtCompanions, FullToolbarShowsEveryListAndIcon) {
    auto* bar = new TRtToolBar(form.get());
    bar->SetParent(form.get());
    bar->SetAlign(alTop);
    bar->Setsel_ListBoxes({SelFontName, SelFontSize, SelFontColor, SelBackgroundColor, SelStyle});
    // Fourteen status, seven action, nine database and eight edit icons give the 38 counted below.
    bar->Setsel_StatusIcons({SelNormal, SelBold, SelItalic, SelUnder, SelHyperLink, SelStrikeOut, SelSuper, SelSub,
                             SelLeft, SelHidden, SelRTFCode, SelRight, SelBlock, SelCenter});
    bar->Setsel_ActionIcons({SelExit, SelNew, SelOpen, SelSave, SelClose, SelPrint, SelPrintSetup});
    bar->Setsel_DatabaseIcons({SelToStart, SelNext, SelPrev, SelToEnd, SelEdit, SelAdd, SelDel, SelCancel, SelPost});
    bar->Setsel_EditIcons({SelCopy, SelCut, SelPaste, SelSelAll, SelHideSel, SelFind, SelReplace, SelSpellCheck});
    show();
    EXPECT_EQ(bar->ListCount(), 5);
    EXPECT_EQ(bar->IconCount(), 38);
    TRtTBCombo* colors = bar->List(rtListTextColor);
    ASSERT_TRUE(colors);
    // The text-colour list offers 16 colours.
    EXPECT_EQ(colors->Items()->Count(), 16);
    EXPECT_GT(bar->Height(), 31) << "the rows wrapped";
    picture(bar, "rtedit_full_toolbar");
}
