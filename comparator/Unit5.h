// The help window of the comparator: the general help text and the legend of the buttons.
#pragma once

#include "ui/Application.h"
#include "ui/Controls.h"

class TFormHelp : public ui::TForm {
public:
    explicit TFormHelp(ui::TComponent* owner);
    const char* ClassName() const override { return "TFormHelp"; }

    ui::TMemo Memo1{this};
    ui::TImage Image1{this};
    ui::TImage Image2{this};
    ui::TImage Image3{this};
    ui::TImage Image4{this};
    ui::TImage Image5{this};
    ui::TMemo Memo2{this};
    ui::TMemo Memo3{this};
};

// The window created last.
extern TFormHelp* FormHelp;
