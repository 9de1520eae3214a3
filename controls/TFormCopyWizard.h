#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class FormCopyWizard;
}
class TRefStringGrid;

// The copy wizard dialog as its form describes it: a grid of candidate records, an edit for the
// folders of new records and a "Copy" button that closes the dialog with the accept result. Its
// behaviour is left to whoever offers it; nothing in the program opens it. Default language only.
class TFormCopyWizard final : public QDialog
{
    Q_OBJECT

public:
    explicit TFormCopyWizard(QWidget* parent = nullptr);
    ~TFormCopyWizard() override;

    TRefStringGrid* Grid() const;

private:
    std::unique_ptr<Ui::FormCopyWizard> ui;
};
