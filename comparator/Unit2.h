// The About box of the comparator.
#pragma once

#include "ui/Application.h"
#include "ui/Controls.h"

class TAboutBox : public ui::TForm {
public:
    explicit TAboutBox(ui::TComponent* owner);
    const char* ClassName() const override { return "TAboutBox"; }

    ui::TPanel Panel1{this};
    ui::TImage ProgramIcon{&Panel1};
    ui::TLabel Label2{&Panel1};
    ui::TLabel ProductName{&Panel1};
    ui::TLabel Version{&Panel1};
    ui::TLabel Label1{&Panel1};
    ui::TLabel Comments{&Panel1};
    ui::TLabel Label3{&Panel1};
    ui::TButton OKButton{this};

    void OKButtonClick(ui::TObject* Sender);
};

// The box created last.
extern TAboutBox* AboutBox;

// The program's picture: a compact disc, 32 × 32 pixels.
ui::TBitmap ProgramPicture();
