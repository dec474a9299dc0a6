// "Open": asks for the source and the test subject, lists both and makes the working copy
// beside the test subject.
#include <sys/stat.h>

#include "Nemtrak/Unit1.h"
#include "ui/Files.h"

using namespace ui;

namespace {

// Whether two names lead to the same file: the same full path, or, when both exist, the
// same device and inode (a hard link or a symbolic link to it).
bool SameFile(const String& a, const String& b) {
    if (ExpandFileName(a) == ExpandFileName(b)) return true;
    struct stat sa {}, sb {};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void RefuseCopyOnto(const String& copy, const String& file, const char* what) {
    if (SameFile(copy, file))
        throw Exception(
            Format("The working copy \"%s\" would overwrite the %s; choose another test subject", copy.c_str(), what));
}

}  // namespace

void RefuseWorkingCopy(const String& copy, const String& source, const String& subject) {
    RefuseCopyOnto(copy, source, "source file");
    RefuseCopyOnto(copy, subject, "test subject");
    // The name itself, not what a link there leads to. A name that is free yet becomes a
    // regular file when "Open" makes the working copy.
    struct stat st {};
    if (::lstat(copy.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw Exception(Format("The working copy \"%s\" is not a regular file (a symbolic link, for example); "
                               "nothing is written through it",
                               copy.c_str()));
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
    // would be the source or the test subject itself, or is not a regular file. Everything
    // of the test subject then stays as it was, as when the second dialog is cancelled.
    const String copy = WorkingCopyName(subject);
    RefuseWorkingCopy(copy, source, subject);

    ShowVorn(ListBox2, subject, ProgressBar2);
    // A command run while the test subject was listed may have chosen another source, or put
    // something else at the working copy's name.
    RefuseWorkingCopy(copy, ListedFile(ListBox1), subject);
    MakeWorkingCopy(copy, subject);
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
// existing one is emptied); a symbolic link put at its name fails the creation instead of
// being followed. Both files are closed before an error leaves, the test subject first; the
// working copy then holds the bytes copied so far.
void TForm1::MakeWorkingCopy(const String& copyName, const String& subjectName) {
    TByteFile copy;
    copy.AssignFile(copyName, /*followLinks=*/false);
    copy.Rewrite();
    TByteFile subject;
    subject.AssignFile(subjectName);
    subject.Reset();
    while (!subject.Eof()) copy.Write(subject.Read());
    subject.CloseFile();
    copy.CloseFile();
}
