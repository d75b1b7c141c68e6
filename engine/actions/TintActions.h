// Tinting a node: to a colour, or by signed steps per channel.
#pragma once

#include <cstdint>

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

class TintTo : public ActionInterval {
public:
    static TintTo* create(float duration, const Color3B& color);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintTo* clone() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    TintTo() = default;
    bool init(float duration, const Color3B& color);
    Color3B end_, start_;
};

// Adds signed amounts to each channel (results clamped to 0..255).
class TintBy : public ActionInterval {
public:
    static TintBy* create(float duration, int16_t dr, int16_t dg, int16_t db);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    TintBy* clone() const override;
    TintBy* reverse() const override;

protected:
    ENG_ACTION_FACTORY_ACCESS;
    TintBy() = default;
    bool init(float duration, int16_t dr, int16_t dg, int16_t db);
    int16_t dr_ = 0, dg_ = 0, db_ = 0;
    Color3B start_;
};

}  // namespace eng
