// "Open": asks for the source and the test subject, lists both and makes the working copy
// beside the test subject.
#include <sys/stat.h>

#include "Nemtrak/Unit1.h"
#include "ui/Files.h"

using namespace ui;

namespace {

// Whether the status is that of the file the name leads to (the same device and inode).
bool IsFileOf(const struct stat& st, const String& name) {
    struct stat other {};
    return !name.empty() && ::stat(name.c_str(), &other) == 0 && other.st_dev == st.st_dev &&
           other.st_ino == st.st_ino;
}

void RefuseCopyOnto(const String& copy, const char* what) {
    throw Exception(
        Format("The working copy \"%s\" would overwrite the %s; choose another test subject", copy.c_str(), what));
}

// What the working copy's name holds now, before anything of the test subject is touched:
// a file there that must not be emptied is refused at once. The file that making the
// working copy opens is checked again all the same (MakeWorkingCopy).
void RefuseWorkingCopyName(const String& copy, const String& source, const String& subject) {
    struct stat st {};
    if (::lstat(copy.c_str(), &st) == 0) RefuseWorkingCopy(st, copy, source, subject);
}

}  // namespace

void RefuseWorkingCopy(const struct stat& held, const String& copy, const String& source, const String& subject) {
    // A symbolic link is never followed; where it leads only chooses the message.
    struct stat led {};
    const struct stat& file = S_ISLNK(held.st_mode) && ::stat(copy.c_str(), &led) == 0 ? led : held;
    if (ExpandFileName(copy) == ExpandFileName(source) || IsFileOf(file, source)) RefuseCopyOnto(copy, "source file");
    if (ExpandFileName(copy) == ExpandFileName(subject) || IsFileOf(file, subject)) RefuseCopyOnto(copy, "test subject");
    // A file with another name (a hard link) belongs to that name as well.
    if (!S_ISREG(held.st_mode) || held.st_nlink != 1)
        throw Exception(Format("The working copy \"%s\" is not a regular file (a symbolic link, for example); "
                               "nothing is written through it",
                               copy.c_str()));
}

TFileCheck WorkingCopyCheck(const String& copy, const String& source, const String& subject) {
    return [copy, source, subject](const struct stat& held) { RefuseWorkingCopy(held, copy, source, subject); };
}

String WorkingCopyName(const String& subjectFileName) {
    const String name = ExtractFileName(subjectFileName);
    const String ext = ExtractFileExt(subjectFileName);
    return ExtractFilePath(subjectFileName) + name.substr(0, name.size() - ext.size()) + "Edit" + ext;
}

// While "Open" runs, its lists and the names may belong to different files, so the commands
// that write the working copy are refused until it ends. However it ends (made its working
// copy, cancelled, refused, failed, or stopped by a newer "Open" started meanwhile), the
// names are then made to follow what the lists show.
void TForm1::Button1Click(TObject*) {
    ++opening_;
    try {
        OpenFiles();
    } catch (...) {
        --opening_;
        MatchNamesToLists();
        throw;
    }
    --opening_;
    MatchNamesToLists();
}

// The test subject's names are taken only once its working copy is made; the source's name
// follows the left list (MatchNamesToLists).
void TForm1::OpenFiles() {
    if (!OpenDialog1.Execute()) return;
    const String source = OpenDialog1.FileName;
    ShowVorn(ListBox1, source, ProgressBar1);

    // The dialog opens again with the source's name and the filter chosen the first time.
    // Cancelled, the new source goes on with the old test subject and working copy.
    if (!OpenDialog1.Execute()) return;
    const String subject = OpenDialog1.FileName;
    // Making the working copy empties it first: refuse a test subject whose working copy
    // would be the source or the test subject itself, or is not a regular file of its own.
    // Everything of the test subject then stays as it was, as when the second dialog is
    // cancelled.
    const String copy = WorkingCopyName(subject);
    RefuseWorkingCopyName(copy, source, subject);

    ShowVorn(ListBox2, subject, ProgressBar2);
    // A command run while the test subject was listed may have chosen another source, or put
    // something else at the working copy's name: the file opened as the working copy is
    // checked against the source the left list now holds.
    MakeWorkingCopy(copy, ListedFile(ListBox1), subject);
    SubjectFileName = subject;
    EditFileName = copy;
    // The right list shows the test subject's bytes, which the working copy now holds.
    ListedFile(ListBox2) = copy;
}

// The source is the file whose lines the left list holds. A right list that holds no working
// copy's lines (a test subject whose working copy was not made) is emptied with the test
// subject's names, so that no command can put lines or bytes of one file into the working
// copy of another. A list still being filled belongs to a command under way, which comes
// here when it ends.
void TForm1::MatchNamesToLists() {
    if (!BeingListed(ListBox1)) SourceFileName = ListedFile(ListBox1);
    if (!BeingListed(ListBox2) && (EditFileName.empty() || ListedFile(ListBox2) != EditFileName)) {
        SubjectFileName.clear();
        EditFileName.clear();
        ListedFile(ListBox2).clear();
        ListBox2.Clear();
        DropPendingEdit();
    }
}

// Copies the test subject byte by byte into the working copy, which is created anew (an
// existing one is emptied). The file opened at its name, no symbolic link followed, is
// checked before it is emptied: one that is not the working copy's own is refused with
// nothing written. Both files are closed before an error leaves, the test subject first;
// the working copy then holds the bytes copied so far.
void TForm1::MakeWorkingCopy(const String& copyName, const String& sourceName, const String& subjectName) {
    TByteFile copy;
    copy.AssignFile(copyName, /*followLinks=*/false, WorkingCopyCheck(copyName, sourceName, subjectName));
    copy.Rewrite();
    TByteFile subject;
    subject.AssignFile(subjectName);
    subject.Reset();
    while (!subject.Eof()) copy.Write(subject.Read());
    subject.CloseFile();
    copy.CloseFile();
}
