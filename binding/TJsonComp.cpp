/*
 * Ties one control to a named JSON member of a layer: a save rule turns the control's state into
 * FCurrent, and a load rule puts FCurrent back into the control. Create picks or takes the two
 * rules, lets Initialise settle the first default and current values, and only then hands the
 * binding to its layer. Where a control can hold more than one kind of value, FVarType selects the
 * conversion. Rules reach their control through ComponentAs, which throws when the kind does not
 * fit.
 */
#include "binding/TJsonComp.h"

#include "binding/EBindingError.h"
#include "binding/EConvertError.h"
#include "binding/TLayerOfComps.h"
#include "binding/TreeViewValue.h"
#include "json/JsonStringText.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QTreeWidget>

#include <limits>

namespace {

// An index read from a value; one that does not fit an int is outside every list.
int ToIndex(qint64 value)
{
    // Checked before the cast: 4294967296 would otherwise be narrowed to 0 and select the first
    // entry.
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return -1;
    return static_cast<int>(value);
}

// Values other than none and strings are shown as JSON text, which StringGridSave parses back into
// a value.
QString CellText(const JsonValue& value)
{
    if (value.isNone())
        return {};
    if (value.isString())
        return JsonStringText(value.asString(), JsonEscaping::Readable); // letters as they are
    return value.toJsonText();
}

} // namespace

// Takes the rules from the control's kind and leaves the check of the layer to the other overload.
TJsonComp* TJsonComp::Create(TLayerOfComps* aParent, const QString& aNameOfRecord, QWidget* aComponent,
                             TJsonCompVarType aVarType, const JsonValue& DefaultVal)
{
    const TJsonCompRules::Entry entry = TJsonCompRules::Find(aComponent);
    if (!entry) {
        const char* className = aComponent ? aComponent->metaObject()->className() : "no control";
        throw EBindingError("cannot bind '" + aNameOfRecord.toStdString() + "': " + className +
                            " is of no kind that has binding rules");
    }
    return Create(aParent, aNameOfRecord, aComponent, aVarType, DefaultVal, entry.load, entry.save);
}

TJsonComp* TJsonComp::Create(TLayerOfComps* aParent, const QString& aNameOfRecord, QWidget* aComponent,
                             TJsonCompVarType aVarType, const JsonValue& DefaultVal, Rule aLoadMethod,
                             Rule aSaveMethod)
{
    if (!aParent)
        throw EBindingError("cannot bind '" + aNameOfRecord.toStdString() + "' outside a layer");
    if (!aLoadMethod || !aSaveMethod)
        throw EBindingError("cannot bind '" + aNameOfRecord.toStdString() +
                            "' without a load and a save rule");
    aParent->FComps.reserve(aParent->FComps.size() + 1); // adopting below cannot fail then
    // The unique_ptr frees the binding when Initialise throws; it lets go only just before the
    // layer adopts it.
    std::unique_ptr<TJsonComp> comp(new TJsonComp(aParent, aNameOfRecord, aComponent, aVarType,
                                                  std::move(aLoadMethod), std::move(aSaveMethod)));
    comp->Initialise(DefaultVal);
    TJsonComp* result = comp.release();
    aParent->Adopt(result);
    return result;
}

// Both stored methods capture this, so they belong to this object's address: a copied binding
// would still run its rules on the original.
TJsonComp::TJsonComp(TLayerOfComps* aParent, const QString& aNameOfRecord, QWidget* aComponent,
                     TJsonCompVarType aVarType, Rule aLoadMethod, Rule aSaveMethod)
    : TLayerAndComps(aParent, aNameOfRecord), FComponent(aComponent), FVarType(aVarType),
      FLoadMethod([this, load = std::move(aLoadMethod)] { load(*this); }),
      FSaveMethod([this, save = std::move(aSaveMethod)] { save(*this); })
{
}

void TJsonComp::Initialise(const JsonValue& DefaultVal)
{
    auto* parent = static_cast<TLayerOfComps*>(FParent);
    if (!DefaultVal.isNone()) {
        FDefault = DefaultVal;
        // A deep copy, so that changing the current value in place cannot alter the default. The
        // control itself is not written here.
        FCurrent = DefaultVal.deepCopy();
        parent->FDefault.setMember(FNameOfRecord, FDefault);
        parent->FCurrent.setMember(FNameOfRecord, FCurrent);
        return;
    }
    // Without a default, the control's present state becomes one. A line edit bound as neither
    // vt_String nor vt_Integer sets nothing, which the check below refuses before the parent's
    // default object gets a member.
    Save();
    if (FCurrent.isNone()) {
        throw EBindingError("cannot bind '" + FNameOfRecord.toStdString() +
                            "': its control gives no value for the value type " + std::to_string(FVarType) +
                            " and no default is given");
    }
    FDefault = FCurrent.deepCopy();
    // The parent's current object gets the member at the next collect.
    parent->FDefault.setMember(FNameOfRecord, FDefault);
}

// Rules passed to Create by the caller are not compared with the control's kind there, so a
// mismatch, or a null control, first shows here when a rule runs.
template <class Widget> Widget* TJsonComp::ComponentAs(const char* rule) const
{
    auto* widget = qobject_cast<Widget*>(FComponent);
    if (!widget) {
        throw EBindingError(std::string(rule) + ": the control bound as '" + FNameOfRecord.toStdString() +
                            "' is not a " + Widget::staticMetaObject.className());
    }
    return widget;
}

// A value type other than string or integer leaves the text as it is.
void TJsonComp::CustomEditLoad()
{
    auto* edit = ComponentAs<QLineEdit>("CustomEditLoad");
    if (FVarType == vt_String)
        edit->setText(FCurrent.asString());
    else if (FVarType == vt_Integer)
        edit->setText(QString::number(FCurrent.asInt()));
}

void TJsonComp::CustomEditSave()
{
    auto* edit = ComponentAs<QLineEdit>("CustomEditSave");
    if (FVarType == vt_String) {
        FCurrent = JsonValue::makeString(edit->text());
    } else if (FVarType == vt_Integer) {
        bool ok = false;
        // Base 10 is fixed, so "010" reads as 10 and "0x10" is refused, as is an empty text. On
        // the throw FCurrent keeps its former value.
        const qint64 value = edit->text().toLongLong(&ok, 10);
        if (!ok)
            throw EConvertError(edit->text());
        FCurrent = JsonValue::makeInt(value);
    }
}

void TJsonComp::CheckBoxLoad()
{
    ComponentAs<QCheckBox>("CheckBoxLoad")->setCheckState(FCurrent.asBool() ? Qt::Checked : Qt::Unchecked);
}

void TJsonComp::CheckBoxSave()
{
    // A partially checked box is saved as false.
    FCurrent = JsonValue::makeBool(ComponentAs<QCheckBox>("CheckBoxSave")->checkState() == Qt::Checked);
}

void TJsonComp::SpeedButtonLoad()
{
    // Qt ignores setChecked on a button that is not checkable; such a button is then saved as
    // false.
    ComponentAs<QAbstractButton>("SpeedButtonLoad")->setChecked(FCurrent.asBool());
}

void TJsonComp::SpeedButtonSave()
{
    FCurrent = JsonValue::makeBool(ComponentAs<QAbstractButton>("SpeedButtonSave")->isChecked());
}

// An integer binding stores the entry's index, others its text. For a text the first equal entry
// is selected; with no match it is entry 0, and -1 only when the list is empty.
void TJsonComp::ComboBoxLoad()
{
    auto* combo = ComponentAs<QComboBox>("ComboBoxLoad");
    int index = -1;
    if (FVarType == vt_Integer) {
        index = ToIndex(FCurrent.asInt());
    } else if (combo->count() > 0) {
        const QString text = FCurrent.asString();
        index = 0;
        for (int i = 0; i < combo->count(); ++i) {
            if (combo->itemText(i) == text) {
                index = i;
                break;
            }
        }
    }
    // Cleared on each load, so that a number kept by an earlier one cannot come back. With three
    // entries, a stored 7 selects nothing but is kept here, and ComboBoxSave returns 7 as long as
    // nothing is selected.
    FUnlistedIndex = JsonValue();
    if (index < 0 || index >= combo->count()) {
        index = -1;
        if (FVarType == vt_Integer)
            FUnlistedIndex = FCurrent.deepCopy();
    }
    // QComboBox signals a change of index by itself; an unchanged one is signalled here, so that
    // every load calls the change event once.
    if (combo->currentIndex() != index)
        combo->setCurrentIndex(index);
    else
        Q_EMIT combo->currentIndexChanged(index);
}

void TJsonComp::ComboBoxSave()
{
    auto* combo = ComponentAs<QComboBox>("ComboBoxSave");
    // A selected entry wins over the kept number; with neither, -1 is saved.
    if (FVarType == vt_Integer && combo->currentIndex() < 0 && !FUnlistedIndex.isNone())
        FCurrent = FUnlistedIndex.deepCopy();
    else if (FVarType == vt_Integer)
        FCurrent = JsonValue::makeInt(combo->currentIndex());
    else
        FCurrent = JsonValue::makeString(combo->currentText());
}

void TJsonComp::StringGridLoad()
{
    auto* grid = ComponentAs<QTableWidget>("StringGridLoad");
    const JsonValue rows = FCurrent;
    // At least one row stays, also for an empty array or a value that is no array. The column
    // count is the grid's own: elements beyond it are not shown.
    grid->setRowCount(std::max<qsizetype>(1, rows.isArray() ? rows.size() : 0));
    for (int r = 0; r < grid->rowCount(); ++r) {
        const JsonValue row = rows.item(r);
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QString text = CellText(row.item(c));
            // An existing cell is reused, which keeps its flags and formatting; a new one passes
            // to the grid, which owns it.
            if (QTableWidgetItem* cell = grid->item(r, c))
                cell->setText(text);
            else
                grid->setItem(r, c, new QTableWidgetItem(text));
        }
    }
}

void TJsonComp::StringGridSave()
{
    auto* grid = ComponentAs<QTableWidget>("StringGridSave");
    JsonValue rows = JsonValue::makeArray();
    for (int r = 0; r < grid->rowCount(); ++r) {
        JsonValue row = JsonValue::makeArray();
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QTableWidgetItem* cell = grid->item(r, c);
            const QString text = cell ? cell->text() : QString();
            // The text alone decides the type: 12 is saved as a number, while text that does not
            // parse is kept as a string. A cell without an item counts as empty text.
            const JsonValue value = JsonValue::parse(text);
            row.append(value.isNone() ? JsonValue::makeString(text) : value);
        }
        rows.append(row);
    }
    FCurrent = rows;
}

void TJsonComp::CheckListBoxLoad()
{
    auto* list = ComponentAs<QListWidget>("CheckListBoxLoad");
    // Emptied first, or a second load would append the entries again.
    list->clear();
    for (const JsonValue& element : FCurrent.items()) {
        // Each element is a pair of text and check state, such as ["a", true]. Passing the list to
        // the constructor appends the item and makes the list its owner.
        auto* item = new QListWidgetItem(element.item(0).asString(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(element.item(1).asBool() ? Qt::Checked : Qt::Unchecked);
    }
}

// Writes the pairs in list order, in the shape CheckListBoxLoad reads.
void TJsonComp::CheckListBoxSave()
{
    auto* list = ComponentAs<QListWidget>("CheckListBoxSave");
    JsonValue items = JsonValue::makeArray();
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem* item = list->item(i);
        JsonValue pair = JsonValue::makeArray();
        pair.append(JsonValue::makeString(item->text()));
        pair.append(JsonValue::makeBool(item->checkState() == Qt::Checked));
        items.append(pair);
    }
    FCurrent = items;
}

// Each missing member leaves its measure alone, because every step passes on the form's present
// value for the other one. A form of 300 by 200 given only Width 640 becomes 640 by 200.
void TJsonComp::FormLoad()
{
    auto* form = ComponentAs<QWidget>("FormLoad");
    if (const JsonValue width = FCurrent.member(QStringLiteral("Width")); !width.isNone())
        form->resize(static_cast<int>(width.asInt()), form->height());
    if (const JsonValue height = FCurrent.member(QStringLiteral("Height")); !height.isNone())
        form->resize(form->width(), static_cast<int>(height.asInt()));
    if (const JsonValue top = FCurrent.member(QStringLiteral("Top")); !top.isNone())
        form->move(form->x(), static_cast<int>(top.asInt()));
    if (const JsonValue left = FCurrent.member(QStringLiteral("Left")); !left.isNone())
        form->move(static_cast<int>(left.asInt()), form->y());
}

// In Qt, x() and y() include a window's frame, as move() does, while width() and height() leave it
// out, as resize() does. Keep these pairs matched, or a window would shift or grow with each save
// and load.
void TJsonComp::FormSave()
{
    auto* form = ComponentAs<QWidget>("FormSave");
    JsonValue geometry = JsonValue::makeObject();
    geometry.setMember(QStringLiteral("Width"), JsonValue::makeInt(form->width()));
    geometry.setMember(QStringLiteral("Height"), JsonValue::makeInt(form->height()));
    geometry.setMember(QStringLiteral("Top"), JsonValue::makeInt(form->y()));
    geometry.setMember(QStringLiteral("Left"), JsonValue::makeInt(form->x()));
    FCurrent = geometry;
}

void TJsonComp::TreeViewLoad()
{
    auto* tree = ComponentAs<QTreeWidget>("TreeViewLoad");
    // Blocks only the tree widget's own signals; its model still notifies the view, so the new
    // contents are shown. Unlike ComboBoxLoad, this load therefore raises no change event.
    const QSignalBlocker noChangeEvents(tree); // lifted again also when the load throws
    LoadTreeViewValue(tree, FCurrent);
}

void TJsonComp::TreeViewSave()
{
    // ComponentAs throws on a wrong or null control, so TreeViewValue is called only with a real
    // tree.
    FCurrent = TreeViewValue(ComponentAs<QTreeWidget>("TreeViewSave"));
}
