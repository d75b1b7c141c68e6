// A sample layer of three file writers into the writable folder. Nothing calls them.
#pragma once

#include "engine/base/Ref.h"
#include "engine/core/Scene.h"

class HelloWorld : public eng::Layer {
public:
    static HelloWorld* create() { return eng::createAutoreleased<HelloWorld>(); }

    void close_btn_run() {}
    // "test1.plist": a dictionary with "type" = "c1", "atk" = 10, "hp" = 30.
    bool sample_file_save_1();
    // "test2.txt": the text "abcdefg 12345".
    bool sample_file_save_2();
    // "test3.txt": the floats 10.0, 7.0 and 3.5 (12 bytes, this machine's byte order).
    bool sample_file_save_3();
};
