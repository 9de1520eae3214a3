/*
 * Builds the dialog from its form, then finishes the grid, whose properties must be set by then.
 */
#include "controls/TFormCopyWizard.h"

#include "controls/TRefStringGrid.h"
#include "ui_TFormCopyWizard.h"

TFormCopyWizard::TFormCopyWizard(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::FormCopyWizard>())
{
    ui->setupUi(this);
    ui->Grid->Loaded();
}

// Ui::FormCopyWizard is complete only here, as unique_ptr's deleter needs.
TFormCopyWizard::~TFormCopyWizard() = default;

TRefStringGrid* TFormCopyWizard::Grid() const
{
    return ui->Grid;
}
