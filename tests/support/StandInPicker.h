#pragma once

#include "ui/AppContext.h"
#include "ui/Picker.h"

#include <QDialog>
#include <functional>

// A picker of a window not built here, registered under its name: it records the request it was handed and
// answers with whatever the test sets in `answer` (empty: cancelled).
template <class Picked> class StandInPicker : public QDialog, public Picker<Picked> {
public:
    explicit StandInPicker(const QString& name) { setObjectName(name); }

    void setRequest(const typename Picked::Request& r) override { request = r; }
    std::optional<Picked> picked() const override { return answer; }

    typename Picked::Request request {};
    std::optional<Picked> answer;
};

// Registers the stand-in; the returned pointer is the picker of the next showing (the registry makes it anew
// after each close), valid while it is loaded.
template <class Picked>
void registerStandIn(AppContext& app, const QString& name, std::function<void(StandInPicker<Picked>&)> prepare = {})
{
    app.windows.add(name, [name, prepare](AppContext&) -> QWidget* {
        auto* picker = new StandInPicker<Picked>(name);
        if (prepare)
            prepare(*picker);
        return picker;
    });
}
