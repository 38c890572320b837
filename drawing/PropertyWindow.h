#pragma once
// The property window of a drawing: the window that lists the properties of one inspected
// object (a figure, a layer or the drawing itself) and reports each accepted edit. The drawing
// owns one and talks to it only through this interface; the widget lives with the views, and
// a drawing without a window keeps a THeadlessPropertyWindow, which holds the same state
// (shown object, visibility, captions) so that a drawing works, and is tested, without one.
//
// An accepted edit leaves the window in this order: OnPropertyChange (owner object of the
// shown object, property name), then the shown object's OnChange (property name, value), in
// which the owner applies the value. AcceptEdit does exactly that for every implementation.

#include "Properties.h"

#include <QString>
#include <functional>
#include <memory>

class TPropertyWindow {
public:
    using TPropertyChangeEvent = std::function<void(void* owner, const QString& propertyName)>;

    TPropertyWindow() = default;
    virtual ~TPropertyWindow() = default;
    TPropertyWindow(const TPropertyWindow&) = delete;
    TPropertyWindow& operator=(const TPropertyWindow&) = delete;

    // A new inspected object with that name and type caption whose owner is owner; the caller
    // owns it and must see that the window no longer shows it before freeing it.
    virtual std::unique_ptr<TMyObject> CreateObject(const QString& name, const QString& typeName,
                                                    void* owner) {
        return std::make_unique<TMyObject>(name, typeName, owner);
    }

    // Makes the window visible and redraws its rows.
    virtual void ShowInspector() = 0;
    // Redraws the rows from the shown object's current values.
    virtual void RefreshProperties() = 0;
    // The shown object (nullptr for none). Setting the object already shown does nothing.
    virtual TMyObject* ActiveObject() const = 0;
    virtual void SetActiveObject(TMyObject* object) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool visible) = 0;

    // Captions and the functions page flag: stored for clients, shown nowhere.
    QString AttrCaption = QStringLiteral("Attributes");
    QString FuncCaption = QStringLiteral("Functions");
    bool FuncPageVisible = false;

    // Raised after every accepted edit, before the object applies it.
    TPropertyChangeEvent OnPropertyChange;

    // The accepted edit of a property of the shown object: OnPropertyChange, then the
    // object's OnChange. Nothing when no object is shown or the property is not one of its.
    void AcceptEdit(TProperty& property);
};

// The property window of a drawing that no view shows: it keeps the shown object and the
// visibility, and counts its redraws, so that tests can see what a window would show.
class THeadlessPropertyWindow : public TPropertyWindow {
public:
    void ShowInspector() override;
    void RefreshProperties() override;
    TMyObject* ActiveObject() const override { return FShown; }
    void SetActiveObject(TMyObject* object) override;
    bool Visible() const override { return FVisible; }
    void SetVisible(bool visible) override { FVisible = visible; }

    // Sets the shown object's property of that name from its text form and accepts the edit
    // as the window's editor would; false when there is no such property, it is read-only or
    // the text does not convert (nothing is raised then).
    bool EditProperty(const QString& name, const QString& text);

    // Redraws since creation: ShowInspector, RefreshProperties and every change of the shown
    // object each count one.
    int RedrawCount = 0;

private:
    TMyObject* FShown = nullptr;
    bool FVisible = false;
};
