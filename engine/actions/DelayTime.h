// An action that only waits: a pause in a sequence.
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

class DelayTime : public ActionInterval {
public:
    static DelayTime* create(float duration);
    void update(float t) override { (void)t; }
    DelayTime* clone() const override { return create(duration_); }
    DelayTime* reverse() const override { return create(duration_); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    DelayTime() = default;
    bool init(float duration) { return initWithDuration(duration); }
};

}  // namespace eng
