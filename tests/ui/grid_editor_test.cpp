// The in-place editor: opening, the edit mask, the events it raises, and the program
// changing the cell under it.
#include "tests/ui/grid_fixture.h"

namespace gridtest {
namespace {

using Events = std::vector<std::string>;

class GridEditor : public GridTest {
protected:
    // Editing is on, the mask comes from the fixture's Mask on each request, and the editor's cell
    // (1,1) starts as "41" with focus on the grid.
    GridEditor() {
        grid.Options |= goEditing;
        grid.OnGetEditMask = [this](TObject*, int, int, String& mask) { mask = Mask; };
        grid.SetCells(1, 1, "41");
        grid.SetCells(2, 1, "42");
        Place(1, 1);
        grid.SetFocus();
    }
    // Only the editor's own events.
    void LogEditorEvents() {
        // Logs everything, then drops the key handlers so only editor events remain.
        LogEvents();
        grid.OnKeyDown = nullptr;
        grid.OnKeyUp = nullptr;
        grid.OnKeyPress = nullptr;
    }
};

TEST_F(GridEditor, ATypedCharacterOpensTheEditorAndReplacesTheText) {
    LogEditorEvents();
    grid.UserType("5");
    grid.UserType("a");
    // The first character asks for the mask and the old text, then replaces "41" whole with "5";
    // "a" is appended and made upper case by ">".
    EXPECT_EQ(events, (Events{"mask 1,1", "get 1,1=41", "set 1,1=5", "set 1,1=5A"}));
    EXPECT_EQ(grid.Cells(1, 1), "5A");
    EXPECT_TRUE(grid.EditorMode());
    EXPECT_EQ(grid.EditorText(), "5A");
    EXPECT_EQ(grid.EditMask(), ">AA;0");
}

struct Typing {
    const char* name;
    const char* mask;
    const char* typed;
    const char* cell;
    Events sets;
};

// Each case gives mask, typed keys, final cell and the texts reported in order: "-" fits no letter
// slot, "c" finds no third slot, backspace reports the empty text, a digit slot drops "x", and a
// letter slot keeps case but drops "1".
const Typing typings[] = {
    {"UpperCaseLetterOrDigit", ">AA;0", "5a", "5A", {"5", "5A"}},
    {"CharacterFittingNoSlotIsRefused", ">AA;0", "-5", "5", {"5"}},
    {"RefusedInTheMiddle", ">AA;0", "5-a", "5A", {"5", "5A"}},
    {"NoCharacterBeyondTheSlots", ">AA;0", "abc", "AB", {"A", "AB"}},
    {"BackspaceRemovesTheLastCharacter", ">AA;0", "5\b7", "7", {"5", "", "7"}},
    {"DigitSlots", "00;0", "1x2", "12", {"1", "12"}},
    {"LetterSlotsKeepTheirCase", "LL", "a1B", "aB", {"a", "aB"}},
    {"NoMaskTakesAnything", "", "a-b c", "a-b c", {"a", "a-", "a-b", "a-b ", "a-b c"}},
};

TEST_F(GridEditor, TheMaskShapesEveryChangeAndEachIsStoredThenReported) {
    Events sets;
    grid.OnSetEditText = [&](TObject*, int c, int r, const String& v) {
        // A reported text is already stored in the cell when the handler sees it.
        EXPECT_EQ(grid.Cells(c, r), v);
        sets.push_back(v);
    };
    for (const Typing& t : typings) {
        SCOPED_TRACE(t.name);
        // Closing the editor and resetting the cell makes each case open a fresh editor that
        // replaces "41".
        grid.SetEditorMode(false);
        grid.SetCells(1, 1, "41");
        Mask = t.mask;
        sets.clear();
        grid.UserType(t.typed);
        EXPECT_EQ(sets, t.sets);
        EXPECT_EQ(grid.Cells(1, 1), t.cell);
    }
}

TEST_F(GridEditor, AnEmptiedPositionInFrontReadsAsABlank) {
    grid.UserType("5a");
    grid.UserKey(VK_LEFT);
    grid.UserKey(VK_BACK);
    // From "5A" with the caret at 1, backspace blanks position 0 and leaves the caret there.
    EXPECT_EQ(grid.Cells(1, 1), " A");
    EXPECT_EQ(grid.EditorCaret(), 0);
    grid.UserKey(VK_END);
    grid.UserKey(VK_BACK);  // the blank is now an empty slot at the end
    // Once "A" is gone the blank is a trailing empty slot and the text is empty.
    EXPECT_EQ(grid.Cells(1, 1), "");
}

TEST_F(GridEditor, EnterAndF2OpenWithTheTextKeptAndTheCaretAtTheEnd) {
    for (Word key : {VK_RETURN, VK_F2}) {
        grid.SetCells(1, 1, "4");
        LogEditorEvents();
        events.clear();
        grid.UserKey(key);
        ASSERT_TRUE(grid.EditorMode());
        // Enter and F2 keep "4" with the caret after it, so typing "1" appends instead of
        // replacing.
        EXPECT_EQ(grid.EditorCaret(), 1);
        grid.UserType("1");
        EXPECT_EQ(events, (Events{"mask 1,1", "get 1,1=4", "set 1,1=41"}));
        grid.SetEditorMode(false);
    }
}

TEST_F(GridEditor, TheProgramSettingTheEditedCellReloadsTheEditor) {
    LogEditorEvents();
    grid.OnSetEditText = [&](TObject*, int c, int r, const String& v) {
        events.push_back("set " + At(c, r) + "=" + v);
        // Setting the edited cell from inside the report reloads the editor, logged as a second
        // get.
        if (v.find('G') != String::npos) grid.SetCells(c, r, "41");  // refused: the old byte again
    };
    grid.UserType("g");
    EXPECT_EQ(events, (Events{"mask 1,1", "get 1,1=41", "set 1,1=G", "get 1,1=41"}));
    EXPECT_EQ(grid.EditorText(), "41");
    events.clear();
    // After a reload the next character replaces the whole text, so only "7" is reported.
    grid.UserType("7");  // the reloaded text is replaced as a whole
    EXPECT_EQ(events, (Events{"set 1,1=7"}));

    // The handler may change what the editor shows.
    grid.OnGetEditText = [](TObject*, int, int, String& v) { v = "[" + v + "]"; };
    grid.SetCells(1, 1, "05");
    EXPECT_EQ(grid.EditorText(), "[05]");
    EXPECT_EQ(grid.Cells(1, 1), "05");
}

TEST_F(GridEditor, EnterRunsTheKeyDownHandlerBeforeTheEditorCloses) {
    LogEditorEvents();
    grid.OnKeyDown = [&](TObject*, Word& k, TShiftState) {
        events.push_back("down " + std::to_string(k) + (grid.EditorMode() ? " open" : " closed"));
        // Key code 13 is VK_RETURN; the handler runs while the editor is still open, and its
        // SetCells reloads the editor before Enter closes it without a report.
        if (k == VK_RETURN && grid.EditorMode()) grid.SetCells(grid.Col(), grid.Row(), "05");  // pads the byte
    };
    grid.UserType("5");
    events.clear();
    grid.UserKey(VK_RETURN);
    EXPECT_EQ(events, (Events{"down 13 open", "get 1,1=05"}));
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(1, 1), "05");
}

TEST_F(GridEditor, EscapePutsBackTheTextItOpenedWith) {
    grid.UserType("7");
    LogEditorEvents();
    grid.UserKey(VK_ESCAPE);
    // Escape reports the opening text "41" back and closes; a second Escape on unchanged text
    // reports nothing.
    EXPECT_EQ(events, (Events{"set 1,1=41"}));
    EXPECT_FALSE(grid.EditorMode());
    EXPECT_EQ(grid.Cells(1, 1), "41");

    events.clear();
    grid.UserKey(VK_F2);
    grid.UserKey(VK_ESCAPE);  // unchanged: nothing to report
    EXPECT_EQ(events, (Events{"mask 1,1", "get 1,1=41"}));
}

TEST_F(GridEditor, MovingAwayClosesTheEditorWithoutAReport) {
    grid.UserType("7");
    LogEditorEvents();
    grid.OnSelectCell = [&](TObject*, int c, int r, bool&) {
        events.push_back("select " + At(c, r) + (grid.EditorMode() ? " open" : " closed"));
    };
    grid.UserKey(VK_DOWN);
    // OnSelectCell runs while the editor is still open, and moving on reports no text.
    EXPECT_EQ(events, (Events{"select 1,2 open", "click 1,2"}));
    EXPECT_FALSE(grid.EditorMode());
}

TEST_F(GridEditor, CaretKeysStayInTheEditor) {
    grid.UserType("7");
    LogEditorEvents();
    grid.UserKey(VK_LEFT);
    grid.UserKey(VK_RIGHT);
    grid.UserKey(VK_HOME);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(grid.Col(), 1);
    EXPECT_EQ(grid.EditorCaret(), 0);
    // Left, right and home move only the caret; at 0 the masked editor types "3" over "7".
    grid.UserType("3");  // a mask edit types over the character at the caret
    EXPECT_EQ(grid.Cells(1, 1), "3");
}

TEST_F(GridEditor, ClicksCloseTheEditorThenMoveOrReopen) {
    grid.UserType("7");
    LogEditorEvents();
    grid.UserClickCell(1, 1);
    // A click on the edited cell closes the editor and opens it again, reading the stored "7"; a
    // click on another cell only selects it.
    EXPECT_EQ(events, (Events{"mask 1,1", "get 1,1=7", "click 1,1", "mousedown", "mouseup"}));
    EXPECT_TRUE(grid.EditorMode());

    events.clear();
    grid.UserClickCell(2, 1);
    EXPECT_EQ(events, (Events{"select 2,1", "click 2,1", "mousedown", "mouseup"}));
    EXPECT_FALSE(grid.EditorMode());
}

// A click on the current cell opens the editor with its text selected: what is typed next
// replaces a full two-character text instead of running off the end of the mask.
TEST_F(GridEditor, ClickOnTheCurrentCellThenTypingReplacesTheText) {
    LogEditorEvents();
    grid.UserClickCell(1, 1);
    ASSERT_TRUE(grid.EditorMode());
    events.clear();
    grid.UserType("AB");
    // The text is selected on opening, so "A" replaces both characters of "41" and "B" fills the
    // second slot.
    EXPECT_EQ(events, (Events{"set 1,1=A", "set 1,1=AB"}));
    EXPECT_EQ(grid.Cells(1, 1), "AB");
}

TEST_F(GridEditor, KeyPressHandlerRunsFirstAndMayTakeTheCharacter) {
    LogEditorEvents();
    grid.OnKeyPress = [&](TObject*, char& k) {
        events.push_back(std::string("press ") + k);
        // Zeroing the character takes it, so no editor opens; the next character opens one as
        // usual.
        if (k == 'x') k = 0;
    };
    grid.UserType("x");
    EXPECT_EQ(events, (Events{"press x"}));
    EXPECT_FALSE(grid.EditorMode());
    grid.UserType("1");
    EXPECT_EQ(events, (Events{"press x", "press 1", "mask 1,1", "get 1,1=41", "set 1,1=1"}));
}

TEST_F(GridEditor, KeyEventsReachTheHandlersWhileTheEditorIsOpen) {
    grid.UserType("7");
    LogEvents();
    grid.UserType("8");
    // With the editor open, typing still raises key down, press and up around the report; 56 is
    // the code of "8".
    EXPECT_EQ(events, (Events{"down 56", "press 8", "set 1,1=78", "up 56"}));
}

TEST_F(GridEditor, NoEditorWithoutTheEditingOptionOrOffTheDataCells) {
    LogEditorEvents();
    grid.Options &= ~goEditing;
    grid.UserType("5");
    grid.UserKey(VK_RETURN);
    grid.Options |= goEditing;
    // Column 0, row 14; the test expects no editor and no events there either.
    Place(0, 14);
    grid.UserType("5");
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(grid.EditorMode());
}

}  // namespace
}  // namespace gridtest
