// `times` blinks over the duration: each blink is hidden for the first half of its slice and
// shown for the second. The visibility the target had at start is restored on stop.
#pragma once

#include "engine/actions/ActionBase.h"
#include "engine/base/Math.h"

namespace eng {

class Blink : public ActionInterval {
public:
    static Blink* create(float duration, int times);
    void startWithTarget(Node* target) override;
    void update(float t) override;
    void stop() override;
    Blink* clone() const override;
    Blink* reverse() const override { return clone(); }

protected:
    ENG_ACTION_FACTORY_ACCESS;
    Blink() = default;
    bool init(float duration, int times);
    int times_ = 0;
    bool originalVisible_ = true;
};

}  // namespace eng
