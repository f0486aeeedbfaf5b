#pragma once
// The one refusal for typing. What a window holds typed is the user's until
// that window's own OK, Save or close stores or drops it. A command that
// would store, move, close or replace what the typing stands on asks
// refusedForOthersTyping first, before it asks the user anything or writes
// anything; when a window's typing is in its reach, the command is refused
// in one kind of message (a warning with OK), what was not done and then
// the window: "No other company was opened. Save or cancel the change in the
// Receipt window first." The command then asks nothing and writes nothing,
// and the typing stays for its window to store in the company it was typed
// in.
//
// How far a command reaches decides which typing stops it (TTypingReach):
// the tables it posts or moves, the open company's table files, or the
// whole company with every window's unsaved work (TUnsavedWork: a receipt
// made in scratch tables, a deposit's ticked rows), which a data link does
// not see because nothing of it stands in edit.
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

class TForm;
class TTable;

// The one sentence a window holding typing says to whatever would store or
// move it: "Save or cancel the change in the EIGHT, PAT window first." The
// post-or-move guard raises it (src/app/SharedTablePlace.h); a window that
// refuses a move itself shows it. A change the disk refused before is told
// by the table's refused-change notice (TDataSet::SetRefusedChangeNotice),
// the same rule for a change already tried.
std::string unsavedChangeNotice(const std::string& WindowCaption);
// The same, said where the user stands: while a modal window other than
// Window is open and stays open (the refusal is shown in it), Window cannot
// be reached until it closes, so the sentence names that way: "Close this
// window, then save or cancel the change in the EIGHT, PAT window."
std::string unsavedChangeNotice(const TForm& Window);

// A window's work that no table holds in edit, so that no data link tells
// of it: a document made in scratch tables and not yet saved, rows ticked
// for one. The window keeps one as a member for its life; Holds answers
// whether the window, shown, holds such work now (what its close would ask
// to save).
class TUnsavedWork {
public:
    TUnsavedWork(const TForm& Window, std::function<bool()> Holds);
    ~TUnsavedWork();
    TUnsavedWork(const TUnsavedWork&) = delete;
    TUnsavedWork& operator=(const TUnsavedWork&) = delete;

    // The shown windows holding unsaved work now.
    static std::vector<const TForm*> windowsHolding();

private:
    const TForm& window_;
    std::function<bool()> holds_;
};

// The typing a command reaches.
class TTypingReach {
public:
    // A command that posts or moves Tables: typing of another window than
    // the command's own on one of them, or any typing of a window that shows
    // one of them (what the post-or-move guard would refuse at the first
    // post or move).
    TTypingReach(std::vector<TTable*> Tables);
    TTypingReach(std::initializer_list<TTable*> Tables);
    // A command that closes the table files of the company in DataDirectory
    // and opens them again (Rebuild Indexes, Rebuild Account Balances): any
    // window's typing on a table open on them, the windows' own tables
    // included. It asks less than wholeCompany because the company stays the
    // same and the scratch tables stay open under their windows, so what is
    // held there is still saved where it was typed.
    static TTypingReach companyFiles(const std::string& DataDirectory);
    // A command that closes the open company for another (Open Company, New
    // Company): any window's typing on any table, the scratch tables
    // included, and every window's unsaved work: nothing typed for this
    // company may be saved into the next.
    static TTypingReach wholeCompany();

    // The window whose typing refuses the command, the first made when
    // several hold some; null when none.
    const TForm* typingWindow() const;

private:
    enum TKind { Tables, CompanyFiles, WholeCompany };
    TTypingReach(TKind Kind, std::string DataDirectory) : kind_(Kind), dataDirectory_(std::move(DataDirectory)) {}

    TKind kind_ = Tables;
    std::vector<TTable*> tables_;
    std::string dataDirectory_;
};

// The notice naming the window whose typing Reach holds, or empty when none
// does: for a command that says the refusal its own way (a dialog's list of
// what stopped it), with the same words.
std::string othersTypingNotice(const TTypingReach& Reach);
// What every command that would store, move, close or replace a window's
// typing asks first: when Reach holds typing, the refusal is said once
// (after Outcome, what was not done, when given) and the answer is true;
// the command then asks nothing and writes nothing.
bool refusedForOthersTyping(const TTypingReach& Reach, const std::string& Outcome = "");
