// "Open": asks for the source and the test subject, lists both and makes the working copy
// beside the test subject.
#include <sys/stat.h>

#include <utility>

#include "Nemtrak/Unit1.h"
#include "ui/Files.h"

using namespace ui;

namespace {

void RefuseCopyOnto(const String& copy, const char* what) {
    throw Exception(
        Format("The working copy \"%s\" would overwrite the %s; choose another test subject", copy.c_str(), what));
}

// What the working copy's name holds now, before anything of the test subject is touched:
// a file there that must not be emptied is refused at once. The test subject is not opened
// yet, so what its name leads to now stands for it here; this only refuses early, and the
// file that making the working copy opens is judged against the test subject as listed
// (MakeWorkingCopy).
void RefuseWorkingCopyName(WorkingCopyFiles files) {
    struct stat st {};
    if (::lstat(files.Copy.c_str(), &st) != 0) return;
    struct stat subject {};
    if (::stat(files.Subject.c_str(), &subject) == 0) files.SubjectFile = FileIdentity::Of(subject);
    RefuseWorkingCopy(st, files);
}

// The test subject opened for the copy must be the file its listing read: a name that
// leads elsewhere by now (to the working copy itself, for example) is not read.
TFileCheck SubjectCheck(const String& subject, const FileIdentity& listed) {
    return [subject, listed](const struct stat& held) {
        if (!S_ISREG(held.st_mode) || !listed.IsFileOf(held))
            throw Exception(Format("The test subject \"%s\" is no longer the file that was listed; it is not copied",
                                   subject.c_str()));
    };
}

}  // namespace

// The files held (the source and the test subject as listed, the working copy as made) are
// compared with the file opened, never with what their names lead to now.
void RefuseWorkingCopy(const struct stat& held, const WorkingCopyFiles& files) {
    const String& copy = files.Copy;
    // A symbolic link is never followed; where it leads only chooses the message.
    struct stat led {};
    const struct stat& file = S_ISLNK(held.st_mode) && ::stat(copy.c_str(), &led) == 0 ? led : held;
    if (ExpandFileName(copy) == ExpandFileName(files.Source) || files.SourceFile.IsFileOf(file))
        RefuseCopyOnto(copy, "source file");
    if (ExpandFileName(copy) == ExpandFileName(files.Subject) || files.SubjectFile.IsFileOf(file))
        RefuseCopyOnto(copy, "test subject");
    if (!S_ISREG(held.st_mode))
        throw Exception(Format("The working copy \"%s\" is not a regular file (a symbolic link, for example); "
                               "nothing is written through it",
                               copy.c_str()));
    // A file with another name (a hard link) belongs to that name as well.
    if (held.st_nlink != 1)
        throw Exception(Format("The working copy \"%s\" has another name as well (a hard link); "
                               "nothing is written through it",
                               copy.c_str()));
    if (files.CopyFile.Known && !files.CopyFile.IsFileOf(held))
        throw Exception(Format("The working copy \"%s\" is no longer the file that \"Open\" made; "
                               "nothing is written through it",
                               copy.c_str()));
}

TFileCheck WorkingCopyCheck(const WorkingCopyFiles& files) {
    return [files](const struct stat& held) { RefuseWorkingCopy(held, files); };
}

TFileCheck RecordingFile(FileIdentity& into, TFileCheck check) {
    return [&into, check = std::move(check)](const struct stat& held) {
        if (check) check(held);
        into = FileIdentity::Of(held);
    };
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
    RefuseWorkingCopyName({copy, source, subject, ListedIdentity(ListBox1), {}, {}});

    ShowVorn(ListBox2, subject, ProgressBar2);
    const FileIdentity subjectFile = ListedIdentity(ListBox2);
    // A command run while the test subject was listed may have chosen another source, or put
    // something else at the working copy's name: the file opened as the working copy is
    // checked against the source the left list now holds and the test subject as listed.
    const FileIdentity made =
        MakeWorkingCopy({copy, ListedFile(ListBox1), subject, ListedIdentity(ListBox1), subjectFile, {}});
    SubjectFileName = subject;
    subjectFile_ = subjectFile;
    EditFileName = copy;
    editFile_ = made;
    // The right list shows the test subject's bytes, which the working copy now holds.
    ListedFile(ListBox2) = copy;
    ListedIdentity(ListBox2) = made;
}

// The source is the file whose lines the left list holds. A right list that holds no working
// copy's lines (a test subject whose working copy was not made) is emptied with the test
// subject's names, so that no command can put lines or bytes of one file into the working
// copy of another. A list still being filled belongs to a command under way, which comes
// here when it ends.
void TForm1::MatchNamesToLists() {
    if (!BeingListed(ListBox1)) {
        SourceFileName = ListedFile(ListBox1);
        sourceFile_ = ListedIdentity(ListBox1);
    }
    if (!BeingListed(ListBox2) && (EditFileName.empty() || ListedFile(ListBox2) != EditFileName)) {
        SubjectFileName.clear();
        subjectFile_ = {};
        EditFileName.clear();
        editFile_ = {};
        ListedFile(ListBox2).clear();
        ListedIdentity(ListBox2) = {};
        ListBox2.Clear();
        DropPendingEdit();
    }
}

WorkingCopyFiles TForm1::HeldFiles() const {
    return {EditFileName, SourceFileName, SubjectFileName, sourceFile_, subjectFile_, editFile_};
}

// Copies the test subject byte by byte into the working copy, which is created anew (an
// existing one is emptied). The file opened at its name, no symbolic link followed, is
// checked before it is emptied: one that is not the working copy's own is refused with
// nothing written. The test subject read is the file that was listed. Both files are
// closed before an error leaves, the test subject first; the working copy then holds the
// bytes copied so far.
FileIdentity TForm1::MakeWorkingCopy(const WorkingCopyFiles& files) {
    FileIdentity made;
    TByteFile copy;
    copy.AssignFile(files.Copy, /*followLinks=*/false, RecordingFile(made, WorkingCopyCheck(files)));
    copy.Rewrite();
    TByteFile subject;
    subject.AssignFile(files.Subject, /*followLinks=*/true, SubjectCheck(files.Subject, files.SubjectFile));
    subject.Reset();
    while (!subject.Eof()) copy.Write(subject.Read());
    subject.CloseFile();
    copy.CloseFile();
    return made;
}
