// The comparator's main window: two hexadecimal views of files "A" and "B" that move
// together, the mismatch table at the left, and the state both files share.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ui/Application.h"
#include "ui/Controls.h"
#include "ui/Dialogs.h"
#include "ui/Edit.h"
#include "ui/Grid.h"
#include "ui/ScrollBar.h"

// Length of one piece of every whole-file scan, copy and search.
constexpr std::int32_t ChunkSize = 524288;
// Length of each side's piece buffer.
constexpr std::int32_t PieceBufferSize = ChunkSize + 712;
// Largest file length that can be opened.
constexpr std::int32_t MaxOpenSize = 2147483600;
// Rows the table cache has room for (more than any layout's table rows).
constexpr int TableCacheRows = 50;

// One difference of the two files.
struct MismatchRecord {
    std::int32_t Address = 0;
    std::int32_t ByteA = 0;
    std::int32_t ByteB = 0;
    bool operator==(const MismatchRecord&) const = default;
};

// One pending edit of a view cell.
struct EditRecord {
    std::int32_t Address = 0;
    std::int32_t OldValue = 0;
    std::int32_t NewValue = 0;
    bool operator==(const EditRecord&) const = default;
};

// Everything that belongs to one of the two files. There is one for "A" and one for "B";
// every handler of a view is written once and given its side.
struct FileSide {
    FileSide(char letter, ui::TStringGrid& grid, ui::TEdit& nameField);
    FileSide(const FileSide&) = delete;
    FileSide& operator=(const FileSide&) = delete;

    // A side is open while its name field is not empty.
    bool IsOpen() const { return !NameField.Text().empty(); }

    // Reads up to n bytes of the file at the offset through Stream into `to`; returns how many
    // arrived. What the stream still holds of the file is dropped first, so that the read
    // shows the file as it is now, also bytes written through the other side's stream (the
    // same file opened as "A" and as "B").
    std::size_t ReadAt(std::int64_t offset, std::uint8_t* to, std::size_t n);
    // The byte at the offset read the same way, or -1 (errno tells why, 0 past the end).
    int ReadByteAt(std::int64_t offset);
    // The open file's length as its descriptor tells it now (Size when the side is closed or
    // the length cannot be asked). A file shorter than Size sets Shortened.
    std::int64_t CheckLength();

    const char Letter;          // 'A' or 'B'
    ui::TStringGrid& Grid;      // StringGrid1 / StringGrid2
    ui::TEdit& NameField;       // Edit1 / Edit2 (the file's name lives only there)
    FileSide* Other = nullptr;  // the twin

    std::FILE* Stream = nullptr;  // "rb" for a read-only file, else "r+b"
    int Handle = 0;               // descriptor of Stream
    std::int32_t Size = 0;
    std::int32_t Attributes = 0;  // bit 0: read-only; -1 when they could not be read
    std::unique_ptr<std::uint8_t[]> Buffer;  // PieceBufferSize bytes, allocated once
    std::int32_t FirstByte = 0;   // byte at offset 0
    std::int32_t LastByte = 0;    // byte at offset CompareLength - 1
    std::int32_t Rows = 9;        // data rows of the view
    std::int32_t TopRow = 0;      // ScrollBar1's position as last applied by it
    // End of the bytes the view's cells show (top address + bytes read): below Size when the
    // file has become shorter since it was opened.
    std::int64_t ShownEnd = 0;
    // A read or a commit found the file shorter than Size: the pair is compared again as
    // the files now are once the command under way has ended.
    bool Shortened = false;

    // Cell editing and the pending-edit log.
    bool Modified = false;
    bool Editing = false;
    std::int32_t TypedLen = 0;
    std::int32_t EditCol = 0, EditRow = 0;
    std::int32_t EditAddr = 0;
    std::int32_t OldValue = 0, NewValue = 0;
    std::int32_t PendingCount = 0;
    std::array<EditRecord, 101> EditLog{};
    ui::String OldCellText, OldHex, NewCellText;

    // Row selection for saving a fragment.
    bool Selecting = false;
    bool SelectionMade = false;
    std::int32_t SelStart = 0, SelEnd = 0, SelLen = 0;
    std::int32_t SelAnchorRow = 0;

    // Typing while Shift is held (a capital digit). The Shift key-down highlights the rows
    // by putting the current cell on column 16; what is typed before any move belongs to the
    // cell the user was on.
    enum class ShiftTyping {
        None,
        // The Shift key-down moved the current cell from (ShiftFromCol, ShiftFromRow) to
        // column 16 of that row; a character typed now goes back there.
        Moved,
        // Shift went down over the editor open on the edit under way: the current cell stays
        // in the editor, and a move key or the release of Shift puts the highlight up first.
        Held,
        // A character was typed since Shift went down: the current cell stays where it was
        // typed, and a move key puts the highlight up first.
        Typed,
    };
    ShiftTyping TypingUnderShift = ShiftTyping::None;
    std::int32_t ShiftFromCol = 0, ShiftFromRow = 0;

    ui::String SaveName;
    std::int32_t GotoFor = 0;
    std::int32_t SearchIn = 0;

    // Drawing bookkeeping of the view: the last cell drawn (row-major index) and whether
    // the drawing under way has already repainted the other view.
    int LastDrawnCell = -1;
    bool OtherRepainted = false;
};

class TFormMain : public ui::TForm {
public:
    explicit TFormMain(ui::TComponent* owner);
    ~TFormMain() override;
    const char* ClassName() const override { return "TFormMain"; }

    // --- controls ---------------------------------------------------------------------
    ui::TPanel Panel1{this};
    ui::TProgressBar ProgressBar1{this};
    ui::TLabel Label1{this};
    ui::TLabel Label2{this};
    ui::TSpeedButton SBsaveNesov{this};
    ui::TStringGrid StringGrid3{this};
    ui::TScrollBar ScrollBar2{this};
    ui::TLabel Label3{this};
    ui::TEdit Edit1{this};
    ui::TSpeedButton SBopenA{this};
    ui::TSpeedButton SBsaveA{this};
    ui::TSpeedButton SBfindA{this};
    ui::TSpeedButton SBgotoA{this};
    ui::TSpeedButton SBsaveSelectA{this};
    ui::TStringGrid StringGrid1{this};
    ui::TScrollBar ScrollBar1{this};
    ui::TLabel Label4{this};
    ui::TEdit Edit2{this};
    ui::TSpeedButton SBopenB{this};
    ui::TSpeedButton SBsaveB{this};
    ui::TSpeedButton SBfindB{this};
    ui::TSpeedButton SBgotoB{this};
    ui::TSpeedButton SBsaveSelectB{this};
    ui::TStringGrid StringGrid2{this};

    ui::TOpenDialog OpenDialog1{this};
    ui::TSaveDialog SaveDialog1{this};
    ui::TApplicationEvents ApplicationEvents1{this};

    ui::TMainMenu MainMenu1{this};
    ui::TMenuItem MenuFile_A{this}, MenuOpenFile_A{this}, MenuSave_A{this}, MenuSave_A_as{this},
        N1{this}, N2{this};
    ui::TMenuItem MenuFile1{this}, MenuOpenFile_B{this}, MenuSave_B{this}, MenuSave_B_as{this},
        MenuLine2{this}, MenuExit{this};
    ui::TMenuItem MenuAbout1{this}, MenuHelp{this}, MenuLine3{this}, MenuAbout2{this};

    // --- state ------------------------------------------------------------------------
    FileSide A{'A', StringGrid1, Edit1};
    FileSide B{'B', StringGrid2, Edit2};

    // Layout chosen from the screen height.
    std::int32_t FormHeight = 450;
    std::int32_t GridBTop = 221;
    std::int32_t ViewHeight = 174;
    std::int32_t TableHeight = 327;
    std::int32_t TableRows = 18;

    const std::int32_t WindowCapacity = 100000;
    const std::int32_t MaxPendingEdits = 100;

    std::int32_t CompareLength = 0;
    std::int32_t MaxFileSize = 0;
    std::int32_t ScrollRows1 = 0;
    std::int32_t MismatchCount = 0;
    std::int32_t TableFill = 0;
    std::int32_t ScanPos = 0;
    std::int32_t ChunkLen = 512;
    std::int32_t SaveChunkLenB = 512;
    bool CellEmpty = false;
    std::int32_t TableCursor = 0;
    std::int32_t TableScrollPos = 0;
    std::int32_t TableScrollCalc = 0;
    ui::String DialogFileName;
    std::FILE* ReportFile = nullptr;

    // The differences around the table's rows: WindowCapacity records, allocated once.
    std::unique_ptr<MismatchRecord[]> MismatchWindow;
    // The records of the table's rows, TableCache[1] .. TableCache[TableRows].
    std::array<MismatchRecord, TableCacheRows + 1> TableCache{};

    // Progress of the long work under way.
    std::int32_t ProgressStep = 0;
    std::int32_t ProgressCount = 0;

    // --- window -----------------------------------------------------------------------
    void FormResize(ui::TObject* Sender);
    void ApplicationEvents1ShowHint(ui::String& HintStr, bool& CanShow, ui::THintInfo& HintInfo);
    void OpenDialog1CanClose(ui::TObject* Sender, bool& CanClose);
    void SaveDialog1CanClose(ui::TObject* Sender, bool& CanClose);
    void OpenDialog1Close(ui::TObject* Sender);
    void MenuExitClick(ui::TObject* Sender);

    // --- opening and the comparison ---------------------------------------------------
    void SBopenAClick(ui::TObject* Sender);
    void SBopenBClick(ui::TObject* Sender);
    void LoadViewRows(FileSide& side, std::int32_t top);
    // When a read or a commit found a file shorter than its side's Size: an open edit ends,
    // and the pair is shown and compared again as a fresh open of both shows it (sizes as
    // the files now are, both views and ScrollBar1 from offset 0, the count, the table from
    // its start and ScrollBar2). Runs where no other work is under way: once the event whose
    // outermost handler found the file shorter has been handled (the control that raised it
    // has finished its own work too), and at the start of a command that must see the files
    // as they are.
    void CompareAgainIfShortened();

    // --- views ------------------------------------------------------------------------
    void StringGrid1KeyDown(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void StringGrid2KeyDown(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void StringGrid1KeyUp(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void StringGrid2KeyUp(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void StringGrid1KeyPress(ui::TObject* Sender, char& Key);
    void StringGrid2KeyPress(ui::TObject* Sender, char& Key);
    void ScrollBar1Scroll(ui::TObject* Sender, ui::TScrollCode ScrollCode, int& ScrollPos);
    void StringGrid1Enter(ui::TObject* Sender);
    void StringGrid2Enter(ui::TObject* Sender);
    void ScrollBar1Enter(ui::TObject* Sender);
    void StringGrid1DrawCell(ui::TObject* Sender, int ACol, int ARow, ui::TRect Rect,
                             ui::TGridDrawState State);
    void StringGrid2DrawCell(ui::TObject* Sender, int ACol, int ARow, ui::TRect Rect,
                             ui::TGridDrawState State);
    void ClearSelection(ui::TStringGrid& grid);

    // --- cell editing -----------------------------------------------------------------
    void StringGrid1Click(ui::TObject* Sender);
    void StringGrid2Click(ui::TObject* Sender);
    void StringGrid1Exit(ui::TObject* Sender);
    void StringGrid2Exit(ui::TObject* Sender);
    void StringGrid1GetEditMask(ui::TObject* Sender, int ACol, int ARow, ui::String& Value);
    void StringGrid2GetEditMask(ui::TObject* Sender, int ACol, int ARow, ui::String& Value);
    void StringGrid1GetEditText(ui::TObject* Sender, int ACol, int ARow, ui::String& Value);
    void StringGrid2GetEditText(ui::TObject* Sender, int ACol, int ARow, ui::String& Value);
    void StringGrid1SetEditText(ui::TObject* Sender, int ACol, int ARow, const ui::String& Value);
    void StringGrid2SetEditText(ui::TObject* Sender, int ACol, int ARow, const ui::String& Value);
    void StringGrid1SelectCell(ui::TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void StringGrid2SelectCell(ui::TObject* Sender, int ACol, int ARow, bool& CanSelect);
    void FinishCellEdit(FileSide& side);

    // --- committing -------------------------------------------------------------------
    void CommitPendingEdits();
    void SBsaveAClick(ui::TObject* Sender);
    void SBsaveBClick(ui::TObject* Sender);

    // --- mismatch table: walks through the window and rescans -------------------------
    // Result of a page move: records moved and whether a rescan of the move left the
    // window touching the end (forward) or the start (backward).
    struct PageResult {
        std::int32_t Moved = 0;
        bool Reached = false;
    };
    enum class RecountFrom { Start, End };
    void ReadTableRows();
    void WriteTableRows();
    PageResult PageTableForward(std::int32_t n);
    PageResult PageTableBackward(std::int32_t n);
    std::int32_t RefillForward(std::int32_t c);
    std::int32_t RefillBackward(std::int32_t c);
    void RecountTableScroll(RecountFrom from, int row, std::int32_t start, std::int32_t limit,
                            bool setTableScrollPos);
    void FillTableFromAbove();
    // (helpers of the table walks)
    // The records that stand for the free slots: offset 0 and the last compared offset.
    MismatchRecord StartSentinel() const;
    MismatchRecord EndSentinel() const;
    // Slot 0 holds offset 0 / the last slot holds the last compared offset.
    bool WindowTouchesStart() const;
    bool WindowTouchesEnd() const;
    // Rows 1 .. rows of the table each hold a hexadecimal address.
    bool TableRowsHoldRecords(int rows) const;
    // The table's rows up to the last one whose address cell is not empty.
    std::int32_t FilledTableRows() const;

    // --- committing: the steps of a side's commit -------------------------------------
    void PadEditedCell(FileSide& side);
    void FoldPendingEdits(FileSide& side);
    void RestoreEditedCells(FileSide& side);
    // Puts one value of each pending edit (its old or its new byte) into the edited byte's
    // cell, where the view shows that byte.
    void ShowEditedCells(FileSide& side, std::int32_t EditRecord::*value);
    void RebuildTable();
    // (helpers of cell editing and committing)
    // Whether cell (col, row) of the side's view shows a byte of its file: the side is
    // open, the row has an address and the byte's offset lies below the file's size and
    // below the end of what the view read.
    bool IsFileByteCell(const FileSide& side, int col, int row) const;
    // The cell of the side's view that shows the byte at `address`; false when the view does
    // not show that row.
    bool CellOfAddress(const FileSide& side, std::int32_t address, int& col, int& row) const;
    // Brings CellEmpty up to date for the side's current cell; for every place where the
    // program moves a view's current cell without the grid's select-cell event.
    void NoteCurrentCell(const FileSide& side);

    // --- mismatch table ---------------------------------------------------------------
    void StringGrid3KeyDown(ui::TObject* Sender, ui::Word& Key, ui::TShiftState Shift);
    void StringGrid3Enter(ui::TObject* Sender);
    void StringGrid3Exit(ui::TObject* Sender);
    void StringGrid3Click(ui::TObject* Sender);
    void StringGrid3MouseUp(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift,
                            int X, int Y);
    void StringGrid3DblClick(ui::TObject* Sender);
    void ScrollBar2Enter(ui::TObject* Sender);
    void ScrollBar2Scroll(ui::TObject* Sender, ui::TScrollCode ScrollCode, int& ScrollPos);

    // --- saved files, go-to, search, about --------------------------------------------
    void MenuSave_A_asClick(ui::TObject* Sender);
    void MenuSave_B_asClick(ui::TObject* Sender);
    void SBsaveSelectAClick(ui::TObject* Sender);
    void SBsaveSelectBClick(ui::TObject* Sender);
    void SBsaveNesovClick(ui::TObject* Sender);
    void SBgotoAClick(ui::TObject* Sender);
    void SBgotoBClick(ui::TObject* Sender);
    void SBfindAClick(ui::TObject* Sender);
    void SBfindBClick(ui::TObject* Sender);
    void MenuHelpClick(ui::TObject* Sender);
    void MenuAbout2Click(ui::TObject* Sender);
    // (helpers of saved files)
    // Save-as of a side: a copy of the file with its pending edits applied.
    void SaveCopyAs(FileSide& side);
    // The whole rows of the side's row selection into a file of their own.
    void SaveSelectedFragment(FileSide& side);
    // The window holds, in slots 1 on, exactly the first differences of the files from
    // offset 0 (as the comparison leaves it): the report may list it as it is.
    bool WindowListsFirstDifferences() const;
    // The report's record lines from the window: its differences in address order.
    void ListWindowIntoReport(std::FILE* report);
    // The report's record lines found by a scan of both files from offset 0; false when a
    // file could not be read.
    bool ScanDifferencesIntoReport(std::FILE* report);

    // (helpers of go-to and search)
    // Loads each open view at `top`; false when neither side has a file.
    bool LoadOpenViews(std::int32_t top);
    // Cell (col, 1) becomes the one selected cell of both views (no select-cell or click
    // event), and CellEmpty follows it as it stands in view A.
    void SelectTopRowCell(int col);

    // --- long work --------------------------------------------------------------------
    // Starts the progress of work over `length` bytes.
    void ProgressBegin(std::int32_t length);
    // Bytes still to go before the bar's next step.
    std::int32_t ProgressToNextStep() const;
    // Counts `bytes` processed; the bar steps (and repaints) exactly where counting byte
    // by byte would step it.
    void ProgressAdvance(std::int32_t bytes);
    void ProgressEnd();

private:
    void BuildWindow();
    void BindEvents();
    // A handler bound to its event: when the outermost handler under way has returned and a
    // file was found shorter, the pair is compared again (CompareAgainIfShortened), once the
    // event being handled has been handled (at once for a scroll bar's scroll, and when the
    // handler was called outside any event).
    template <class... Args>
    auto Handler(void (TFormMain::*method)(Args...));
    // Handlers under way, the outermost one included.
    int handlerDepth_ = 0;
    struct HandlerDepth;
    // Asks, once, for CompareAgainIfShortened when the event being handled has been handled.
    void CompareAgainAfterTheEvent();
    bool compareAsked_ = false;
    // Lives as long as the window: work asked for after an event finds out whether it is gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    void ApplyLayout();

    void OpenSide(FileSide& side);
    // The end of an open: the sizes of both open sides as their files now are, both views
    // from offset 0 and, with both sides open, the comparison, the count and ScrollBar1.
    void ShowPairFromTheStart();
    void CompareFiles();
    void ComparePiece(std::int64_t base, std::int32_t from, std::int32_t to);
    void AddMismatch(std::int64_t address, std::uint8_t byteA, std::uint8_t byteB);
    void AskSaveChanges(FileSide& side);

    void ViewKeyDown(FileSide& side, ui::Word key);
    void ViewKeyUp(FileSide& side, ui::Word key, ui::TShiftState shift);
    void ViewKeyPress(FileSide& side, char key);
    void ViewEnter(FileSide& side);
    void ViewExit(FileSide& side);
    // The rows from the anchor row to the current row selected across all 16 byte columns;
    // the current cell goes to column 16 of its row.
    void ShowRowSelection(FileSide& side);
    // The grid's editor is open on the cell of the side's edit under way.
    bool EditorOnOpenEdit(const FileSide& side) const;
    void ViewDrawCell(FileSide& side, int col, int row);
    bool SelectionAddress(FileSide& side, int row, std::int32_t& address) const;

    bool repaintingOther_ = false;
    // (private state of the table walks)
    // Refill: the window anew, as RefillForward and RefillBackward give it. KeepWhenNone
    // (upward only): the same, except that a rescan that finds no difference leaves the
    // window as it was. Skim: see ScanUp.
    enum class ScanMode { Refill, KeepWhenNone, Skim };
    std::int32_t ScanUp(std::int32_t c, ScanMode mode);
    std::int32_t ScanDown(std::int32_t c, ScanMode mode);
    // The differences of the two files below offset c (0 <= c <= CompareLength), counted
    // piece by piece in the side buffers with the progress bar; what a short read did not
    // deliver is not counted.
    std::int32_t CountDifferencesBelow(std::int32_t c);
    // Reads ChunkLen bytes of both files at base into their buffers; returns how many
    // both delivered.
    std::int32_t ReadPiecePair(std::int64_t base);
    // The walks: up or down the window from TableCursor, rescanning when they run off
    // it. Each record shown goes into walkRing_; the walk ends after n of them.
    // `ahead`: the differences beyond the cursor as the count and the table's index tell
    // (-1: not known); with more than a window of them a window the walk passes whole is
    // only skimmed.
    PageResult WalkUp(std::int32_t n, std::int64_t ahead);
    PageResult WalkDown(std::int32_t n, std::int64_t ahead);
    // The k records the walk passed last, oldest first, copied to `to`.
    void TakeFromRing(std::int32_t moved, std::int32_t k, MismatchRecord* to, bool newestFirst) const;
    void ShowHourGlass();
    // The last TableRows records a walk showed, in the order it passed them.
    std::array<MismatchRecord, TableCacheRows> walkRing_{};
    // Whether the byte at the offset the last scan started from differs.
    bool skimStartDiffers_ = false;

    // (private state of cell editing and committing)
    void ViewGetEditText(FileSide& side, int col, int row, ui::String& text);
    void ViewSetEditText(FileSide& side, int col, int row, const ui::String& text);
    void ViewSelectCell(FileSide& side, int col, int row);
    void ViewClick(FileSide& side);
    // Commits one side as CommitPendingEdits does: the open edit is counted first.
    void CommitSide(FileSide& side);
    void SaveSide(FileSide& side);
    // A side opened read-only refuses the commit: its cells get the old bytes back and
    // its edits are dropped. True when refused.
    bool RefuseReadOnly(FileSide& side);
    // The old bytes back into the view and the edits dropped (No, read-only, failed read).
    void DropPendingEdits(FileSide& side);
    void WriteEdits(FileSide& side, bool bySaveCommand);
    // After the writes of n records: the count, the first and last bytes, the window, the
    // table and ScrollBar2 follow them.
    void FollowWrittenEdits(FileSide& side, int n, bool bySaveCommand);
    // A commit that writes nothing: the edits put back, and the error shown.
    void AbandonCommit(FileSide& side, const std::exception& error);
    // After a commit's rebuild: TableScrollPos becomes the index of row 1's record and
    // ScrollBar2 the index the focus asks for. `fromStart`: the rebuild began at a window
    // that touched the start; `filledFromAbove`: the rows end with the last difference.
    void SetTableIndexAfterCommit(bool fromStart, bool filledFromAbove);
    void CloseCellEditor(FileSide& side);
    // Set while FinishCellEdit commits at the limit: the grid closes its editor itself.
    bool finishingEdit_ = false;
    // The other file's byte at each pending record's offset, read before a commit writes,
    // and read again after the record was written (they differ only where both sides are
    // one file).
    std::array<std::int32_t, 101> commitOtherByte_{};
    std::array<std::int32_t, 101> commitOtherAfter_{};
    // The record's offset lies in the compared range while the other file is open.
    std::array<bool, 101> commitCompared_{};

    // (private state of saved files)

    // (private state of go-to and search)
    // The go-to and find buttons of a side: pending edits committed, the focus on the
    // table's scroll bar, the side chosen, and a new dialog shown modally.
    void ChooseDialogSide(FileSide& side, std::int32_t FileSide::*flag);
    void GotoFrom(FileSide& side);
    void FindIn(FileSide& side);
};

extern TFormMain* FormMain;

// Reads a cell or field text as hexadecimal ("0X" put in front).
std::int32_t HexValue(const ui::String& text);
