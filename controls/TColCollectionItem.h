#pragma once

#include "binding/TJsonCompVarType.h"

#include <QString>

class TColCollections;

// The definition of one column position of a TRefStringGrid. It belongs to the position, not to
// the data: moving columns moves texts and cell properties, not definitions.
class TColCollectionItem final
{
public:
    explicit TColCollectionItem(TColCollections* Collection);

    TColCollections* Collection() const { return FCollection; }
    int Index() const;

    // Also the display name; shown in the fixed row when the grid has been loaded.
    QString Caption() const { return FCaption; }
    void SetCaption(const QString& Value);
    QString DisplayName() const { return FCaption; }
    // Whether the column's cells may be edited (typed in, or through the column's editor).
    // Switching it off hides the column's editor; switching it on does not show it.
    bool Editing() const { return FEditing; }
    void SetEditing(bool Value);
    // The text of the column's cells in new rows and columns.
    QString NewCellText() const { return FNewCellText; }
    void SetNewCellText(const QString& Value);
    // The JSON type of the column's values when it has no editor.
    TJsonCompVarType ValueType() const { return FValueType; }
    void SetValueType(TJsonCompVarType Value);

    void Assign(const TColCollectionItem& Source);

private:
    void Changed();

    TColCollections* FCollection;
    QString FCaption;
    bool FEditing = false;
    QString FNewCellText;
    TJsonCompVarType FValueType = vt_None;
};
