/*
 * Reads and writes the format code runs embedded in report text. NextCode walks one code at a time
 * on a 1-based index, and the header's forEachCode loops over it. ApplyCodes folds codes into a
 * TFormatState, passing the style letters to applyStyleCode through a TCodedStyle whose references
 * point into that state. CodesForChange and CodesForState build runs from the differences between
 * two states. SplitText and VisibleLength separate runs from the visible text around them.
 */
#include "reporting/TextFormatCodes.h"

#include "base/SysUtils.h"

namespace {

// Both the separator and the run end close a code's value, so either byte ends a value.
bool isCodeEnd(char c) { return c == FormatCodeSeparator || c == FormatRunEnd; }

// Gives, for example, "B1" for bold on and "B0" for bold off.
std::string flagCode(char letter, bool on) { return std::string(1, letter) + (on ? "1" : "0"); }

}  // namespace

// Copies each field from a default-built state, so whatever defaults TFormatState declares are the
// ones restored.
void resetStyle(TFormatState& state) {
    const TFormatState fresh;
    state.Bold = fresh.Bold;
    state.Italic = fresh.Italic;
    state.Underline = fresh.Underline;
    state.StrikeOut = fresh.StrikeOut;
    state.Subscript = fresh.Subscript;
    state.Superscript = fresh.Superscript;
    state.Pitch = fresh.Pitch;
    state.Color = fresh.Color;
}

namespace {

// An unparseable value leaves target unchanged, so a bad Z or indent code keeps the earlier
// number.
void readNumber(const std::string& value, double& target) {
    double number;
    if (TryStrToFloat(value, number)) target = number;
}

// pjLeft and any value not listed both fall through to "JL".
const char* justifyCode(TPrintJustify justify) {
    switch (justify) {
        case pjCenter: return "JC";
        case pjRight: return "JR";
        case pjBlock: return "JB";
        case pjLeft: break;
    }
    return "JL";
}

// Only the first byte decides, so "Right" reads as pjRight. An empty or unknown value returns
// false and leaves justify untouched.
bool readJustify(const std::string& value, TPrintJustify& justify) {
    switch (value.empty() ? '\0' : value[0]) {
        case 'C': justify = pjCenter; return true;
        case 'L': justify = pjLeft; return true;
        case 'R': justify = pjRight; return true;
        case 'B': justify = pjBlock; return true;
        default: return false;
    }
}

}  // namespace

// Style is const, but its members are references, so writing through them changes the bound
// fields. Flags are on only for exactly "1"; "10" or "" switch them off.
bool applyStyleCode(const TCodedStyle& Style, char Letter, const std::string& Value) {
    const bool on = Value == "1";
    switch (Letter) {
        case 'B': Style.Bold = on; break;
        case 'I': Style.Italic = on; break;
        case 'U': Style.Underline = on; break;
        case 'K': Style.StrikeOut = on; break;
        case 'S': Style.Subscript = on; break;
        case 'P': Style.Superscript = on; break;
        case 'N': Style.Name = Value.substr(0, FormatNameLength); break;
        case 'H':
            // Any other first byte leaves Pitch as it was, but the code still counts as handled.
            if (!Value.empty() && Value[0] == 'D') Style.Pitch = fpDefault;
            if (!Value.empty() && Value[0] == 'F') Style.Pitch = fpFixed;
            if (!Value.empty() && Value[0] == 'V') Style.Pitch = fpVariable;
            break;
        default: return false;
    }
    return true;
}

// Trace on "\x01B1\x02I0\x04" (n=7): from 1, Letter 'B', Value "1", Index 4 on the separator. The
// next call starts on that separator and gives 'I', "0", Index 7. The third call finds no
// delimiter and gives a blank Letter with Index 8.
void NextCode(const std::string& Text, int& Index, char& Letter, std::string& Value) {
    const int n = static_cast<int>(Text.size());
    int i = Index < 1 ? 1 : Index;
    Value.clear();
    while (i <= n && Text[i - 1] != FormatRunStart && Text[i - 1] != FormatCodeSeparator) ++i;
    // i == n means the delimiter is the last byte, so there is no letter to read.
    if (i >= n) {  // no delimiter, or one with nothing after it
        Letter = ' ';
        Index = n + 1;
        return;
    }
    ++i;
    Letter = Text[i - 1];
    // Index stays on the end byte rather than past it, so the next call finds a separator there
    // and keeps going.
    if (isCodeEnd(Letter)) {  // an empty code: no letter, Index on its end
        Letter = '\0';
        Index = i;
        return;
    }
    ++i;
    while (i <= n && !isCodeEnd(Text[i - 1])) {
        if (Text[i - 1] != FormatIgnored) Value += Text[i - 1];
        ++i;
    }
    Index = i;
}

// Runs are collected only when they start exactly at Index. Index is returned on the next run
// start, so the following call picks those runs up. Trace on "\x01B1\x04ab\x01B0\x04c" from 1:
// Codes "\x01B1\x04", Plain "ab", Index 7.
void SplitText(const std::string& Text, int& Index, std::string& Plain, std::string& Codes) {
    const std::size_t n = Text.size();
    std::size_t i = Index < 1 ? 0 : static_cast<std::size_t>(Index - 1);
    Plain.clear();
    Codes.clear();
    while (i < n && Text[i] == FormatRunStart) {
        std::size_t end = Text.find(FormatRunEnd, i);
        // A run without its end byte takes the rest of the text.
        end = end == std::string::npos ? n : end + 1;
        Codes.append(Text, i, end - i);
        i = end;
    }
    std::size_t next = i < n ? Text.find(FormatRunStart, i) : n;
    if (next == std::string::npos) next = n;
    Plain.assign(Text, i < n ? i : n, next > i ? next - i : 0);
    Index = static_cast<int>(next) + 1;
}

// Trace on "a\x01B1\x04b": 'a' counts, bytes 1 through 4 are skipped, and 'b' counts, giving 2. An
// unterminated run hides everything after it.
int VisibleLength(const char* Buffer, int Count) {
    int visible = 0;
    bool inRun = false;
    for (int i = 0; i < Count; ++i) {
        char c = Buffer[i];
        if (inRun) {
            inRun = c != FormatRunEnd;
        } else if (c == FormatRunStart) {
            inRun = true;
        } else {
            ++visible;
        }
    }
    return visible;
}

int VisibleLength(const std::string& Text) { return VisibleLength(Text.data(), static_cast<int>(Text.size())); }

void DefaultFormat(TFormatState& State) { State = TFormatState(); }

// style holds references into State, so applyStyleCode writes straight into State. Assigning a
// fresh state on 'R' keeps those references valid because State itself stays the same object.
// Later codes override earlier ones, and the visitor never stops early.
void ApplyCodes(TFormatState& State, const std::string& Codes) {
    const TCodedStyle style{State.Bold,      State.Italic,      State.Underline, State.StrikeOut,
                            State.Subscript, State.Superscript, State.Name,      State.Pitch};
    forEachCode(Codes, [&State, &style](char letter, const std::string& value) {
        if (applyStyleCode(style, letter, value)) return true;
        switch (letter) {
            case 'Z': readNumber(value, State.Size); break;
            case 'C': {
                int color;
                if (TryStrToInt(value, color)) State.Color = color;
                break;
            }
            case 'J': readJustify(value, State.Justify); break;
            case 'F': readNumber(value, State.FirstIndent); break;
            case 'L': readNumber(value, State.LeftIndent); break;
            case 'G': readNumber(value, State.RightIndent); break;
            case 'R': DefaultFormat(State); break;
            case 'r': resetStyle(State); break;
            default: break;
        }
        return true;
    });
}

// The run is left open; callers append FormatRunEnd themselves, as CodesForState does.
void AddCode(std::string& Codes, const std::string& Code) {
    Codes += Codes.empty() ? FormatRunStart : FormatCodeSeparator;
    Codes += Code;
}

// Against a default Old, New with Size 14 and Bold on gives "\x01Z14\x02B1". The run is not
// closed, and Codes may already hold an open run that this extends.
const std::string& CodesForChange(std::string& Codes, const TFormatState& New, const TFormatState& Old) {
    auto number = [&](char letter, double a, double b) {
        if (a != b) AddCode(Codes, letter + FloatToStr(a));
    };
    auto flag = [&](char letter, bool a, bool b) {
        if (a != b) AddCode(Codes, flagCode(letter, a));
    };
    number('F', New.FirstIndent, Old.FirstIndent);
    number('L', New.LeftIndent, Old.LeftIndent);
    number('G', New.RightIndent, Old.RightIndent);
    if (New.Name != Old.Name) AddCode(Codes, "N" + New.Name);
    number('Z', New.Size, Old.Size);
    flag('B', New.Bold, Old.Bold);
    flag('I', New.Italic, Old.Italic);
    flag('U', New.Underline, Old.Underline);
    flag('K', New.StrikeOut, Old.StrikeOut);
    flag('S', New.Subscript, Old.Subscript);
    flag('P', New.Superscript, Old.Superscript);
    if (New.Color != Old.Color) AddCode(Codes, "C" + IntToStr(New.Color));
    if (New.Justify != Old.Justify) AddCode(Codes, justifyCode(New.Justify));
    return Codes;
}

// The leading R makes a reader reset first, so the differences from a default state are enough. A
// default State gives "\x01R\x04".
std::string CodesForState(const TFormatState& State) {
    std::string codes;
    AddCode(codes, "R");
    CodesForChange(codes, State, TFormatState());
    codes += FormatRunEnd;
    return codes;
}

// Returning false stops forEachCode at the first readable J; an unreadable J value lets the scan
// continue. For "\x01JR\x02R\x04" the result is pjRight, because the later R is never reached.
TPrintJustify CodedJustify(const std::string& Codes, TPrintJustify Default) {
    TPrintJustify result = Default;
    forEachCode(Codes, [&result](char letter, const std::string& value) {
        if (letter == 'R') result = pjLeft;
        return !(letter == 'J' && readJustify(value, result));
    });
    return result;
}
