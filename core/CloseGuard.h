#pragma once
// Implemented by views whose document must not close yet (a save or an auto-tracking in progress);
// the main frame asks every child's active view before the program may close.
class CloseGuard {
public:
    enum class Refusal { None, Saving, Tracking };
    virtual ~CloseGuard() = default;
    virtual Refusal closeRefusal() const = 0;
};
