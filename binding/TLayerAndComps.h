#pragma once

#include "json/JsonValue.h"

#include <QString>

#include <functional>

class TLayerAndComps;

// Called by a layer's owner when a temporary layer becomes active; stored with the layer only.
using TTempToActiveProcedure = std::function<void(TLayerAndComps* aLayer)>;
// A load or save rule of one bound control.
using TCompMethod = std::function<void()>;

// A node of a binding tree: a layer (a JSON object) or a bound control (one member of it).
// Nodes are owned by their parent layer, the root by the window that binds; they are neither copied
// nor moved, because the parent's objects and the rules refer to them.
class TLayerAndComps
{
public:
    TLayerAndComps(const TLayerAndComps&) = delete;
    TLayerAndComps& operator=(const TLayerAndComps&) = delete;
    virtual ~TLayerAndComps();

    // Number of children: the layer's nodes, 0 for a bound control.
    virtual int GetCount() const = 0;
    virtual bool IsComponent() const = 0;

    int Count() const { return GetCount(); }
    // The layer this node sits in; null for a root layer.
    TLayerAndComps* Parent() const { return FParent; }

    // The default value (a control) or default object (a layer). Fixed at creation.
    const JsonValue& Default() const { return FDefault; }
    // The current value (a control) or current object (a layer). A layer's current object holds
    // its sub-layers' current objects themselves, so changes below show through.
    const JsonValue& Current() const { return FCurrent; }
    // The member name under which this node sits in its parent's objects.
    const QString& NameOfRecord() const { return FNameOfRecord; }

    // Spare value for the owner of the binding; the binding never touches it.
    JsonValue TEMP_JSON;

protected:
    TLayerAndComps(TLayerAndComps* aParent, const QString& aNameOfRecord);

    JsonValue FDefault;
    JsonValue FCurrent;
    QString FNameOfRecord;
    TLayerAndComps* FParent = nullptr;
};
