// Selecting a source line: both line windows one above the other, the same line selected in
// the right list, the marker line, "OK" and the tone.
#include "Nemtrak/Bep.h"
#include "Nemtrak/Unit1.h"

using namespace ui;

void TForm1::ListBox1Click(TObject*) {
    Button6.SetEnabled(false);
    Edit5.SetText("");
    const int i = ListBox1.ItemIndex();
    Edit3.SetText(LineWindow(ListBox1.Items().Strings(i)));
    // The program's own text is no edit: the change notification is off while it is put
    // in. When the right list has no line i the notification stays off.
    Edit4.OnChange = nullptr;
    Edit4.SetText(LineWindow(ListBox2.Items().Strings(i)));
    Edit4.OnChange = Bind(this, &TForm1::Edit4Change);
    ListBox2.SetItemIndex(i);
    const bool equal = Compare(Edit3.Text(), Edit4.Text());
    CheckBox1.SetChecked(equal);
    if (SoundOn) PlayTone(equal ? 300 : 800, 70);
}

bool TForm1::Compare(const String& S1, const String& S2) {
    bool result = true;
    char marks[LineWindowLength];
    for (std::size_t p = 0; p < LineWindowLength; ++p) {
        const bool in1 = p < S1.size(), in2 = p < S2.size();
        const bool equal = in1 == in2 && (!in1 || S1[p] == S2[p]);
        marks[p] = equal ? ' ' : MarkChar;
        if (!equal) result = false;
    }
    Edit5.SetText(Edit5.Text() + String(marks, LineWindowLength));
    return result;
}

void TForm1::CheckBox2Click(TObject*) { SoundOn = CheckBox2.Checked(); }
