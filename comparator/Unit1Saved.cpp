// TFormMain: save-as copies, saved fragments and the mismatch report.
//
// Every output is written into a file of its own beside its target and put in the target's
// place only when it is complete (ReplacementFile); files "A" and "B" themselves are never a
// target.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "comparator/PieceCompare.h"
#include "comparator/SavedFile.h"
#include "comparator/Unit1.h"

using namespace ui;

namespace {

// Record lines a report holds at most.
constexpr std::int32_t ReportRecordLimit = 99999;

const char* const OpenFailedText = "Ошибка открытия файла";
const char* const ReadFailedText = "Ошибка чтения файла";
const char* const WriteFailedText = "Ошибка записи файла";
const char* const TargetIsOpenText = "Нельзя записать в файл, открытый как файл \"A\" или \"B\"";

void ShowFault(SaveFault fault) {
    switch (fault) {
        case SaveFault::None: return;
        case SaveFault::OpenFailed: ShowMessage(OpenFailedText); return;
        case SaveFault::ReadFailed: ShowMessage(ReadFailedText); return;
        case SaveFault::WriteFailed: ShowMessage(WriteFailedText); return;
    }
}

// Creates the output for the chosen name, refusing file "A" or "B" itself (by any path or
// link) before anything is opened. False after the message.
bool OpenOutput(ReplacementFile& out, const String& name, const FileSide& a, const FileSide& b) {
    const std::string target = FollowLinks(name);
    for (const FileSide* side : {&a, &b}) {
        if (side->Stream && IsSameFile(target, fileno(side->Stream))) {
            ShowMessage(TargetIsOpenText);
            return false;
        }
    }
    if (!out.Open(target)) {
        ShowMessage(OpenFailedText);
        return false;
    }
    return true;
}

// The side's stream hands what it still buffers to the file, so the file's descriptor
// reads every committed byte.
bool SyncStream(const FileSide& side) { return side.Stream && std::fflush(side.Stream) == 0; }

// One line of the report's text, in its code page, with CR LF.
void WriteTextLine(std::FILE* f, const String& text) {
    const std::string line = ToWindows1251(text) + "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
}

// "00001A2B   41  7F " and CR LF.
void WriteRecordLine(std::FILE* f, std::int32_t address, std::int32_t byteA, std::int32_t byteB) {
    static const char Digits[] = "0123456789ABCDEF";
    char line[20];
    const auto addr = static_cast<std::uint32_t>(address);
    for (int i = 0; i < 8; ++i) line[i] = Digits[(addr >> (28 - 4 * i)) & 15];
    std::memset(line + 8, ' ', 3);
    line[11] = Digits[(byteA >> 4) & 15];
    line[12] = Digits[byteA & 15];
    line[13] = line[14] = ' ';
    line[15] = Digits[(byteB >> 4) & 15];
    line[16] = Digits[byteB & 15];
    line[17] = ' ';
    line[18] = '\r';
    line[19] = '\n';
    std::fwrite(line, 1, sizeof line, f);
}

}  // namespace

void TFormMain::MenuSave_A_asClick(TObject*) { SaveCopyAs(A); }
void TFormMain::MenuSave_B_asClick(TObject*) { SaveCopyAs(B); }
void TFormMain::SBsaveSelectAClick(TObject*) { SaveSelectedFragment(A); }
void TFormMain::SBsaveSelectBClick(TObject*) { SaveSelectedFragment(B); }

void TFormMain::SaveCopyAs(FileSide& side) {
    if (!side.IsOpen()) return;
    if (side.Editing) PadEditedCell(side);

    // Both save-as commands take their name from side A's field; the dialog's confirmation
    // fills it in, so empty afterwards means cancelled.
    A.SaveName.clear();
    SaveDialog1.Execute();
    if (A.SaveName.empty()) return;
    ReplacementFile out;
    if (!OpenOutput(out, A.SaveName, A, B)) return;

    // The copy of B counts its pieces in a length of its own.
    std::int32_t& pieceLen = &side == &B ? SaveChunkLenB : ChunkLen;
    const int source = fileno(side.Stream);
    SaveFault fault = SyncStream(side) ? SaveFault::None : SaveFault::WriteFailed;
    ProgressBegin(side.Size);
    ScanPos = 0;
    std::int32_t remaining = side.Size;
    for (std::int64_t k = 0; fault == SaveFault::None && ScanPos < side.Size; ++k) {
        pieceLen = std::min(remaining, ChunkSize);
        remaining -= pieceLen;
        const std::int64_t base = k * ChunkSize;
        fault = CopyBytes(source, base, out.Descriptor(), base, pieceLen, side.Buffer.get(), ChunkSize);
        ScanPos += pieceLen;
        ProgressAdvance(pieceLen);
    }
    ScanPos = 0;
    ProgressEnd();

    // The pending edits in log order, so that of two for one byte the later wins; an edit
    // still open counts too. The copy keeps the file's length.
    const std::size_t records =
        std::min(std::size_t(side.PendingCount) + (side.Editing ? 1 : 0), side.EditLog.size());
    for (std::size_t i = 0; i < records && fault == SaveFault::None; ++i) {
        const EditRecord& r = side.EditLog[i];
        if (r.Address < 0 || r.Address >= side.Size) continue;
        const auto byte = static_cast<std::uint8_t>(r.NewValue);
        if (!WriteExactly(out.Descriptor(), r.Address, &byte, 1)) fault = SaveFault::WriteFailed;
    }
    if (fault == SaveFault::None && !out.Commit()) fault = SaveFault::WriteFailed;
    if (fault != SaveFault::None) {
        // A file that ended early is compared again after the message.
        if (fault == SaveFault::ReadFailed) side.CheckLength();
        out.Abandon();
        ShowFault(fault);
        return;
    }
    // The edits stay pending for the file itself, but nothing asks about them any more
    // until the side is edited again.
    side.Modified = false;
}

void TFormMain::SaveSelectedFragment(FileSide& side) {
    CommitPendingEdits();
    if (!side.SelectionMade) return;
    // The selection is used up now, also when nothing is written below.
    side.SelectionMade = false;
    if (!side.IsOpen()) return;
    side.SelLen = side.SelEnd - side.SelStart;
    if (side.SelLen < 0) {
        side.SelLen = -side.SelLen;
        std::swap(side.SelStart, side.SelEnd);
    }

    side.SaveName.clear();
    SaveDialog1.Execute();
    if (side.SaveName.empty()) return;

    // Whole rows from the first to the last selected one, the last cut at the end of the
    // file; nothing of a selection kept from a longer file.
    const std::int64_t start = side.SelStart;
    std::int64_t n = std::int64_t(side.SelLen) + 16;
    if (start + n > side.Size) n = std::max<std::int64_t>(side.Size - start, 0);

    ReplacementFile out;
    if (!OpenOutput(out, side.SaveName, A, B)) return;
    const int source = fileno(side.Stream);
    SaveFault fault = SyncStream(side) ? SaveFault::None : SaveFault::WriteFailed;
    for (std::int64_t done = 0; fault == SaveFault::None && done < n; done += ChunkLen) {
        ChunkLen = static_cast<std::int32_t>(std::min<std::int64_t>(n - done, ChunkSize));
        fault = CopyBytes(source, start + done, out.Descriptor(), done, ChunkLen, side.Buffer.get(), ChunkSize);
    }
    if (fault == SaveFault::None && !out.Commit()) fault = SaveFault::WriteFailed;
    if (fault != SaveFault::None) {
        if (fault == SaveFault::ReadFailed) side.CheckLength();
        out.Abandon();
        ShowFault(fault);
    }
}

void TFormMain::SBsaveNesovClick(TObject*) {
    // The report lists the files as they are: a file that has become shorter since the
    // comparison is compared again first.
    A.CheckLength();
    B.CheckLength();
    CompareAgainIfShortened();
    if (MismatchCount == 0) return;
    // The report's name is chosen in the open dialog; an existing file is replaced.
    DialogFileName.clear();
    OpenDialog1.Execute();
    if (DialogFileName.empty()) return;
    ReplacementFile out;
    if (!OpenOutput(out, DialogFileName, A, B)) return;
    ReportFile = out.Stream();
    Screen->SetCursor(crHourGlass);

    WriteTextLine(ReportFile, "файл А - " + Edit1.Text());  // Cyrillic А
    WriteTextLine(ReportFile, "файл B - " + Edit2.Text());  // Latin B
    WriteTextLine(ReportFile, "несовпадений - " + IntToStr(MismatchCount));
    WriteTextLine(ReportFile, "");
    WriteTextLine(ReportFile, " адрес      A   B  ");
    WriteTextLine(ReportFile, "------------------");

    // Right after a comparison the window holds the first differences; once the table was
    // paged or edits were committed it holds some later run with stale records, and the
    // files are read again from the start. Without both files only the window is known.
    SaveFault fault = SaveFault::None;
    if (WindowListsFirstDifferences() || !A.Stream || !B.Stream)
        ListWindowIntoReport(ReportFile);
    else if (!ScanDifferencesIntoReport(ReportFile))
        fault = SaveFault::ReadFailed;
    if (fault == SaveFault::None && !out.Commit()) fault = SaveFault::WriteFailed;
    ReportFile = nullptr;
    if (fault != SaveFault::None) out.Abandon();
    Screen->SetCursor(crDefault);
    ShowFault(fault);
}

bool TFormMain::WindowListsFirstDifferences() const {
    const std::int32_t k = std::min(MismatchCount, ReportRecordLimit);
    const MismatchRecord* w = MismatchWindow.get();
    if (w[0].Address != 0) return false;
    // A difference at offset 0 stands in slot 0 and again in slot 1.
    if (w[0].ByteA != w[0].ByteB && (k < 1 || w[1].Address != 0)) return false;
    std::int32_t previous = -1;
    for (std::int32_t i = 1; i <= k; ++i) {
        const MismatchRecord& r = w[i];
        if (r.ByteA == r.ByteB || r.Address <= previous || r.Address >= CompareLength) return false;
        previous = r.Address;
    }
    return true;
}

void TFormMain::ListWindowIntoReport(std::FILE* report) {
    // Every difference once: sentinel copies repeat an address, stale records differ in
    // nothing.
    const std::int32_t limit = std::min(MismatchCount, ReportRecordLimit);
    std::int32_t listed = 0;
    std::int32_t previous = -1;
    for (std::int32_t i = 0; i < WindowCapacity && listed < limit; ++i) {
        const MismatchRecord& r = MismatchWindow[i];
        if (r.ByteA == r.ByteB || r.Address <= previous) continue;
        WriteRecordLine(report, r.Address, r.ByteA, r.ByteB);
        previous = r.Address;
        ++listed;
    }
}

bool TFormMain::ScanDifferencesIntoReport(std::FILE* report) {
    if (!SyncStream(A) || !SyncStream(B)) return false;
    const int fileA = fileno(A.Stream), fileB = fileno(B.Stream);
    const std::uint8_t* a = A.Buffer.get();
    const std::uint8_t* b = B.Buffer.get();
    bool ok = true;
    std::int32_t listed = 0;
    ProgressBegin(CompareLength);
    ScanPos = 0;
    for (std::int64_t base = 0; base < CompareLength && listed < ReportRecordLimit; base += ChunkLen) {
        ChunkLen = static_cast<std::int32_t>(std::min<std::int64_t>(CompareLength - base, ChunkSize));
        if (!ReadExactly(fileA, base, A.Buffer.get(), ChunkLen) || !ReadExactly(fileB, base, B.Buffer.get(), ChunkLen)) {
            // A file that became shorter meanwhile is compared again after the message.
            A.CheckLength();
            B.CheckLength();
            ok = false;
            break;
        }
        piece::ForEachDifferenceBlock(a, b, 0, ChunkLen, [&](std::int32_t start, std::uint64_t mask) {
            for (; mask; mask &= mask - 1) {
                const std::int32_t i = start + std::countr_zero(mask);
                WriteRecordLine(report, static_cast<std::int32_t>(base + i), a[i], b[i]);
                if (++listed == ReportRecordLimit) return false;
            }
            return true;
        });
        ScanPos += ChunkLen;
        ProgressAdvance(ChunkLen);
    }
    ScanPos = 0;
    ProgressEnd();
    return ok;
}
