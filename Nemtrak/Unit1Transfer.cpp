// The line transfers ">Copy>", "Undo", "CopyS" and "UndoS" between the source or the test
// subject and the working copy, and the two track bars that choose the byte range.
#include "Nemtrak/Unit1.h"
#include "ui/Files.h"

using namespace ui;

namespace {

// Copies count bytes from the offset of one file to the same offset of the other, one read
// and one write at a time, both opened as existing files of one-byte records, shared. The
// file written is opened at its name itself, no symbolic link followed, and written only
// once the check has let the file opened pass. Both are closed before an error leaves; the
// bytes written by then stay written.
void CopyBytes(const String& from, const String& to, const TFileCheck& check, std::int64_t offset, int count) {
    TByteFile a;
    a.AssignFile(from);
    a.Reset();
    TByteFile b;
    b.AssignFile(to, /*followLinks=*/false, check);
    b.Reset();
    a.Seek(offset);
    b.Seek(offset);
    for (int k = 0; k < count; ++k) b.Write(a.Read());
    a.CloseFile();
    b.CloseFile();
}

}  // namespace

void TForm1::Button2Click(TObject*) { Transfer(SourceFileName, ListBox1.ItemIndex(), 0, LineBytes - 1, false); }

void TForm1::Button3Click(TObject*) { Transfer(SubjectFileName, ListBox2.ItemIndex(), 0, LineBytes - 1, true); }

void TForm1::Button4Click(TObject*) {
    Transfer(SourceFileName, ListBox1.ItemIndex(), TrackBar1.Position(), TrackBar2.Position(), false);
}

// Restores the range in the left list's line and then selects the right list's line.
void TForm1::Button5Click(TObject*) {
    Transfer(SubjectFileName, ListBox1.ItemIndex(), TrackBar1.Position(), TrackBar2.Position(), true);
}

void TForm1::Transfer(const String& from, int line, int first, int last, bool undo) {
    RefuseWritingWorkingCopy();
    const int rightLine = ListBox2.ItemIndex();
    // No line selected (-1) gives an offset before the start, which fails before any byte.
    CopyBytes(from, EditFileName, WorkingCopyCheck(HeldFiles()), std::int64_t{LineBytes} * line + first,
              last - first + 1);
    ListWorkingCopy();
    if (undo) ListBox1.SetItemIndex(rightLine);
    ListBox1Click(this);
}

void TForm1::RefuseWritingWorkingCopy() const {
    if (opening_ > 0)
        throw Exception("\"Open\" is not finished: wait until both files are listed and the working copy is made");
}

// The name may hold another file by now than the one just written: it is opened and checked
// as it was for the write, so that the right list shows the working copy or nothing new.
void TForm1::ListWorkingCopy() {
    ShowVorn(ListBox2, EditFileName, ProgressBar2, WorkingCopyCheck(HeldFiles()));
}

// A bar moved past the other one pushes it along: the range shrinks to one byte.
void TForm1::TrackBar1Change(TObject*) {
    if (TrackBar1.Position() > TrackBar2.Position()) TrackBar2.SetPosition(TrackBar1.Position());
    Label3.SetCaption(IntToStr(TrackBar1.Position() + 1));
}

void TForm1::TrackBar2Change(TObject*) {
    if (TrackBar2.Position() < TrackBar1.Position()) TrackBar1.SetPosition(TrackBar2.Position());
    Label4.SetCaption(IntToStr(TrackBar2.Position() + 1));
}
