#pragma once

#include <optional>

// A picker window: its caller hands it a request, shows it modally through the window registry
// (Windows::pick) and reads its choice. Implemented by each picker dialog for its Picked value.
template <class Picked> class Picker {
public:
    virtual ~Picker() = default;
    // Called before every showing.
    virtual void setRequest(const typename Picked::Request&) { }
    // The choice of the showing that just ended; empty when it was cancelled or closed.
    virtual std::optional<Picked> picked() const = 0;
};
