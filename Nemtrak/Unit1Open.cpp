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

}  // namespace

void RefuseCopyOnto(const String& copy, const String& file, const char* what) {
    if (SameFile(copy, file))
        throw Exception(
            Format("The working copy \"%s\" would overwrite the %s; choose another test subject", copy.c_str(), what));
}

String WorkingCopyName(const String& subjectFileName) {
    const String name = ExtractFileName(subjectFileName);
    const String ext = ExtractFileExt(subjectFileName);
    return ExtractFilePath(subjectFileName) + name.substr(0, name.size() - ext.size()) + "Edit" + ext;
}

void TForm1::Button1Click(TObject*) {
    if (!OpenDialog1.Execute()) return;
    SourceFileName = OpenDialog1.FileName;
    ShowVorn(ListBox1, SourceFileName, ProgressBar1);

    // The dialog opens again with the source's name and the filter chosen the first time.
    if (!OpenDialog1.Execute()) return;
    const String subject = OpenDialog1.FileName;
    // Making the working copy empties it first: refuse a test subject whose working copy
    // would be the source or the test subject itself. Everything of the test subject then
    // stays as it was, as when the second dialog is cancelled.
    const String copy = WorkingCopyName(subject);
    RefuseCopyOnto(copy, SourceFileName, "source file");
    RefuseCopyOnto(copy, subject, "test subject");

    SubjectFileName = subject;
    ShowVorn(ListBox2, SubjectFileName, ProgressBar2);
    // A command run while the test subject was listed may have chosen another source.
    RefuseCopyOnto(copy, SourceFileName, "source file");
    EditFileName = WorkingCopyName(SubjectFileName);
    MakeWorkingCopy();
}

// Copies the test subject byte by byte into the working copy, which is created anew (an
// existing one is emptied). Both files are closed before an error leaves, the test subject
// first; the working copy then holds the bytes copied so far.
void TForm1::MakeWorkingCopy() {
    TByteFile copy;
    copy.AssignFile(EditFileName);
    copy.Rewrite();
    TByteFile subject;
    subject.AssignFile(SubjectFileName);
    subject.Reset();
    while (!subject.Eof()) copy.Write(subject.Read());
    subject.CloseFile();
    copy.CloseFile();
}
