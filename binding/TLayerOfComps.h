#pragma once

#include "binding/TJsonCompVarType.h"
#include "binding/TLayerAndComps.h"
#include "binding/TLayerCompStatus.h"

#include <memory>
#include <vector>

class QWidget;
class TJsonComp;

// A layer of a binding tree: stands for one JSON object whose members are its children's values
// (bound controls) and objects (sub-layers). Loading and collecting work on the object of the layer
// they are called on; the layer's own name only matters to its parent.
class TLayerOfComps final : public TLayerAndComps
{
public:
    // A root layer. Its name is only used by code that reads the layer's objects from outside;
    // sub-layers are made with AddLayer, so that every node below a root is owned by its parent.
    explicit TLayerOfComps(const QString& aNameOfRecord, TTempToActiveProcedure aTempToActiveProcedure = {},
                           TLayerCompStatus aStatus = stNew);
    // Children are destroyed first, in order, each with its own children before it. The controls
    // are not touched.
    ~TLayerOfComps() override;

    int GetCount() const override;
    bool IsComponent() const override { return false; }

    // A new sub-layer, owned by this layer; its default and current objects become members of this
    // layer's objects.
    TLayerOfComps* AddLayer(const QString& aNameOfRecord, TTempToActiveProcedure aTempToActiveProcedure = {},
                            TLayerCompStatus aStatus = stNew);
    // Binds aComponent under aNameOfRecord, with the rules of the control's kind. Without a
    // DefaultVal (none), the control's present value becomes the default. Throws EBindingError for a
    // control of a kind without rules, or one that gives no value and has no DefaultVal, and passes
    // on the EConvertError of a save rule that fails at binding; the layer is unchanged then.
    TJsonComp* AddComp(const QString& aNameOfRecord, QWidget* aComponent, TJsonCompVarType aVarType,
                       const JsonValue& DefaultVal = {});

    // Loads aRecord (an object, or none for "no record") into every control below this layer: each
    // takes the record's member at its path below this layer, null included, or a copy of its
    // default where the member is missing. The record is not changed, and the layers' current
    // objects are not touched.
    void SetCompInfo(const JsonValue& aRecord);
    // Reads every control below this layer into the current objects and returns a deep copy of this
    // layer's current object. A failing save rule (EConvertError) propagates; the controls are
    // unchanged then.
    JsonValue GetCompInfo();

    // The children in the order they were added.
    const std::vector<std::unique_ptr<TLayerAndComps>>& Comps() const { return FComps; }
    TLayerAndComps* Comp(int index) const { return FComps.at(static_cast<size_t>(index)).get(); }

    TLayerCompStatus Status() const { return FStatus; }
    void SetStatus(TLayerCompStatus aStatus) { FStatus = aStatus; }
    const TTempToActiveProcedure& TempToActiveProcedure() const { return FTempToActiveProcedure; }

private:
    friend class TJsonComp;

    TLayerOfComps(TLayerOfComps* aParent, const QString& aNameOfRecord,
                  TTempToActiveProcedure aTempToActiveProcedure, TLayerCompStatus aStatus);

    // Takes ownership of a child that has linked itself into this layer's objects.
    void Adopt(TLayerAndComps* aChild);
    void LoadWithPrefix(const JsonValue& aRecord, const QString& aPrefix);
    void Collect();

    std::vector<std::unique_ptr<TLayerAndComps>> FComps;
    TLayerCompStatus FStatus;
    TTempToActiveProcedure FTempToActiveProcedure;
};
