// The dump editor's only window TForm1: two dump lists side by side (the source and the
// test subject, later its working copy), the three line fields, the transfer buttons and
// the byte-range track bars.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string_view>

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/Files.h"
#include "ui/ListBox.h"

// Bytes per dump line.
constexpr int LineBytes = 16;
// Characters of a LineWindow: 16 byte fields with the group separator (50), the gap (2)
// and the text column (16).
constexpr int LineWindowLength = 68;
// The character Compare puts under every differing position.
constexpr char MarkChar = '\x7F';

// The characters of the 16-character array up to its first zero character (all 16 when
// there is none). The view points into the array.
std::string_view BufToStr(const char (&buffer)[LineBytes]);

// The character a byte shows in the text column: itself for 0x21..0x80, '.' otherwise.
char DisplayChar(std::uint8_t b);

// Writes the DumpLine of the count (1..16) bytes read at the offset into out, which must
// hold DumpLineCapacity characters, and returns its length. The bytes in buffer are
// replaced by their display characters, as the listing's line buffer is.
constexpr int DumpLineCapacity = 8 + 2 + LineBytes * 3 + 2 + 2 + LineBytes;
int FormatDumpLine(char* out, std::uint32_t offset, char (&buffer)[LineBytes], int count);

// The part of a dump line after its offset field (everything after its first '-'),
// at most 68 characters.
ui::String LineWindow(std::string_view dumpLine);

// The working copy's name for a test subject: its folder, its name without extension,
// "Edit", its extension.
ui::String WorkingCopyName(const ui::String& subjectFileName);

// The device and inode of a file the program opened, taken from the descriptor it read or
// wrote the file through: the file itself, whatever names lead to it later.
struct FileIdentity {
    dev_t Device = 0;
    ino_t Inode = 0;
    bool Known = false;
    static FileIdentity Of(const struct stat& st) { return {st.st_dev, st.st_ino, true}; }
    bool IsFileOf(const struct stat& st) const { return Known && st.st_dev == Device && st.st_ino == Inode; }
};

// What a file opened at the working copy's name is judged against: the names and the files
// the program listed as the source and the test subject, and the working copy that "Open"
// made (unknown while "Open" makes it).
struct WorkingCopyFiles {
    ui::String Copy, Source, Subject;
    FileIdentity SourceFile, SubjectFile, CopyFile;
};

// Refuses (raises), given what the working copy's name holds, a working copy that would
// overwrite the source or the test subject, that is not a regular file (a symbolic link, a
// directory, a device, a FIFO), that has another name as well (a hard link), or that is not
// the working copy "Open" made: nothing may be written through it.
void RefuseWorkingCopy(const struct stat& held, const WorkingCopyFiles& files);
// The check under which the working copy is opened, its name not followed: every write and
// every listing of it decide on the file actually opened (RefuseWorkingCopy on its
// descriptor), not on what the name held a moment before.
ui::TFileCheck WorkingCopyCheck(const WorkingCopyFiles& files);
// The check (if any), then the file that passed it recorded in `into`.
ui::TFileCheck RecordingFile(FileIdentity& into, ui::TFileCheck check = {});

class TForm1 : public ui::TForm {
public:
    explicit TForm1(ui::TComponent* owner);
    const char* ClassName() const override { return "TForm1"; }

    // The controls. Panel1 comes before the controls standing on it, so that they are
    // destroyed before it.
    ui::TEdit Edit3;
    ui::TEdit Edit4;
    ui::TEdit Edit5;
    ui::TCheckBox CheckBox1;
    ui::TButton Button6;
    ui::TCheckBox CheckBox2;
    ui::TButton Button1;
    ui::TButton Button2;
    ui::TButton Button3;
    ui::TPanel Panel1;
    ui::TTrackBar TrackBar1;
    ui::TTrackBar TrackBar2;
    ui::TLabel Label3;
    ui::TLabel Label4;
    ui::TButton Button4;
    ui::TButton Button5;
    ui::TProgressBar ProgressBar1;
    ui::TLabel Label1;
    ui::TProgressBar ProgressBar2;
    ui::TLabel Label2;
    ui::TListBox ListBox1;
    ui::TListBox ListBox2;
    ui::TOpenDialog OpenDialog1;

    // State shared by the handlers.
    ui::String SourceFileName;   // full path of the source; set only by "Open"
    ui::String SubjectFileName;  // full path of the test subject; set only by "Open"
    ui::String EditFileName;     // full path of the working copy; set only by "Open"
    bool SoundOn = true;         // tones after a comparison; follows CheckBox2
    ui::TPoint CaretPos{0, 0};   // caret of the line editor Edit4, in pixels

    // Handlers.
    void Button1Click(ui::TObject* Sender);
    void Button2Click(ui::TObject* Sender);
    void Button3Click(ui::TObject* Sender);
    void Button4Click(ui::TObject* Sender);
    void Button5Click(ui::TObject* Sender);
    void Button6Click(ui::TObject* Sender);
    void ListBox1Click(ui::TObject* Sender);
    void CheckBox2Click(ui::TObject* Sender);
    void TrackBar1Change(ui::TObject* Sender);
    void TrackBar2Change(ui::TObject* Sender);
    void Edit4Change(ui::TObject* Sender);
    void Edit4KeyDown(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void Edit4KeyPress(ui::TObject* Sender, char& Key);
    void Edit4KeyUp(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);

    // Lists the file into the list box as dump lines, driving the progress bar, and lets
    // the application process its messages after every line. A listing into the same list
    // started meanwhile stops this one: it then ends its command silently (EAbort). With a
    // check, the name itself is opened (a symbolic link there is not followed) and the
    // check decides on the file opened. The file listed is taken from the stream's own
    // descriptor (ListedIdentity).
    void ShowVorn(ui::TListBox& list, const ui::String& fileName, ui::TProgressBar& bar,
                  const ui::TFileCheck& check = {});
    // Compares two line windows over positions 1..68, appends one mark per position to
    // Edit5 and tells whether all positions are equal.
    bool Compare(const ui::String& S1, const ui::String& S2);

private:
    struct Listing;
    Listing* listings_ = nullptr;  // the listings under way, innermost first
    // The file whose lines each list holds (all of them, or those listed before its listing
    // ended), named when a listing replaces the list's lines.
    ui::String listedFile1_, listedFile2_;
    ui::String& ListedFile(const ui::TListBox& list) { return &list == &ListBox1 ? listedFile1_ : listedFile2_; }
    // The file itself that each list's lines were read from, taken from the listing's stream.
    FileIdentity listedIdentity1_, listedIdentity2_;
    FileIdentity& ListedIdentity(const ui::TListBox& list) {
        return &list == &ListBox1 ? listedIdentity1_ : listedIdentity2_;
    }
    // The files behind SourceFileName, SubjectFileName and EditFileName, taken with them.
    FileIdentity sourceFile_, subjectFile_, editFile_;
    // The names and files a write or a listing of the working copy is judged against.
    WorkingCopyFiles HeldFiles() const;
    bool BeingListed(const ui::TListBox& list) const;
    // "Open" commands under way, each from its first dialog until it ends.
    int opening_ = 0;
    void OpenFiles();
    // After every "Open", whatever its end: the names follow what the lists show.
    void MatchNamesToLists();
    // Copies the bytes first..last of the line from the file into the working copy at the
    // same offset, then lists the working copy again and selects the line anew; "Undo"
    // and "UndoS" first select the right list's line in the left list.
    void Transfer(const ui::String& from, int line, int first, int last, bool undo);
    // The working copy is written only while no "Open" is under way (its names and lists
    // may belong to two different pairs of files meanwhile). What it may be is decided when
    // it is opened (WorkingCopyCheck).
    void RefuseWritingWorkingCopy() const;
    // Lists the working copy into the right list after a change, opened as it was written.
    void ListWorkingCopy();
    // The line editor's text came from the right list: once that list is listed anew, the
    // text (and any digits typed into it) must not reach the working copy.
    void DropPendingEdit();
    // Makes the working copy of the test subject as listed; returns the file it made.
    FileIdentity MakeWorkingCopy(const WorkingCopyFiles& files);
};

extern TForm1* Form1;

// The program: initialises the application, creates Form1 and runs the message loop.
int RunNemtrak();
