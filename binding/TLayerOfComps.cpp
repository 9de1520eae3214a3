/*
 * Builds a tree of layers and bound controls and moves JSON records through it. Each sub-layer
 * links its default and current objects into its parent's on construction, and the parent then
 * adopts the node. SetCompInfo walks down, giving each control its value by dotted path and
 * running its load rule; GetCompInfo runs the save rules and gathers the results in the linked
 * current objects.
 */
#include "binding/TLayerOfComps.h"

#include "binding/TJsonComp.h"

TLayerOfComps::TLayerOfComps(const QString& aNameOfRecord, TTempToActiveProcedure aTempToActiveProcedure,
                             TLayerCompStatus aStatus)
    : TLayerOfComps(nullptr, aNameOfRecord, std::move(aTempToActiveProcedure), aStatus)
{
}

TLayerOfComps::TLayerOfComps(TLayerOfComps* aParent, const QString& aNameOfRecord,
                             TTempToActiveProcedure aTempToActiveProcedure, TLayerCompStatus aStatus)
    : TLayerAndComps(aParent, aNameOfRecord), FStatus(aStatus),
      FTempToActiveProcedure(std::move(aTempToActiveProcedure))
{
    FDefault = JsonValue::makeObject();
    // A separate copy, so that collecting values never changes the defaults.
    FCurrent = FDefault.deepCopy();
    if (aParent) {
        aParent->FDefault.setMember(aNameOfRecord, FDefault);
        aParent->FCurrent.setMember(aNameOfRecord, FCurrent);
    }
}

TLayerOfComps::~TLayerOfComps()
{
    // Resetting by hand fixes the order of destruction, which the vector's own destructor does not
    // promise.
    for (std::unique_ptr<TLayerAndComps>& child : FComps)
        child.reset();
}

int TLayerOfComps::GetCount() const
{
    return static_cast<int>(FComps.size());
}

TLayerOfComps* TLayerOfComps::AddLayer(const QString& aNameOfRecord,
                                       TTempToActiveProcedure aTempToActiveProcedure,
                                       TLayerCompStatus aStatus)
{
    // A failure here leaves the parent's objects without a member that has no node behind it.
    FComps.reserve(FComps.size() + 1); // so that adopting cannot fail after the objects are linked
    auto* layer = new TLayerOfComps(this, aNameOfRecord, std::move(aTempToActiveProcedure), aStatus);
    Adopt(layer);
    return layer;
}

TJsonComp* TLayerOfComps::AddComp(const QString& aNameOfRecord, QWidget* aComponent,
                                  TJsonCompVarType aVarType, const JsonValue& DefaultVal)
{
    return TJsonComp::Create(this, aNameOfRecord, aComponent, aVarType, DefaultVal);
}

void TLayerOfComps::Adopt(TLayerAndComps* aChild)
{
    FComps.emplace_back(aChild);
}

void TLayerOfComps::SetCompInfo(const JsonValue& aRecord)
{
    LoadWithPrefix(aRecord, QString());
}

void TLayerOfComps::LoadWithPrefix(const JsonValue& aRecord, const QString& aPrefix)
{
    for (const std::unique_ptr<TLayerAndComps>& child : FComps) {
        if (child->IsComponent()) {
            auto* comp = static_cast<TJsonComp*>(child.get());
            JsonValue value;
            if (!aRecord.isNone())
                value = aRecord.at(aPrefix + comp->NameOfRecord());
            // Only a missing member falls back to the default; the copy keeps later changes to the
            // current value out of it.
            if (value.isNone())
                value = comp->Default().deepCopy();
            comp->SetCurrent(value);
            comp->Load();
        } else {
            // The path grows by one name per level: control "Left" in sub-layer "Main" is looked
            // up as "Main.Left".
            static_cast<TLayerOfComps*>(child.get())
                ->LoadWithPrefix(aRecord, aPrefix + child->NameOfRecord() + u'.');
        }
    }
}

JsonValue TLayerOfComps::GetCompInfo()
{
    Collect();
    return FCurrent.deepCopy();
}

void TLayerOfComps::Collect()
{
    for (const std::unique_ptr<TLayerAndComps>& child : FComps) {
        if (child->IsComponent()) {
            auto* comp = static_cast<TJsonComp*>(child.get());
            comp->Save();
            // Set again after each save, since the rule may have replaced the control's current
            // value. Sub-layers need no such step, as their objects are already linked.
            FCurrent.setMember(comp->NameOfRecord(), comp->Current());
        } else {
            static_cast<TLayerOfComps*>(child.get())->Collect();
        }
    }
}
