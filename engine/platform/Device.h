// What the engine knows of the device it runs on beyond the frame size.
#pragma once

namespace eng {

class Device {
public:
    // Dots per inch of the display. The desktop stand-in reports a phone's 320.
    static int getDPI();
};

}  // namespace eng
