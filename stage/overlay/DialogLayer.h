// The story dialogue layer: one dialogue of the dialogue file of the current language
// ("Res/dialog/dia_<ko|jp|en>/dialog.json", enciphered), played line by line over the
// running screen; each line is a speaker's portrait, name and text, or a monologue caption.
// The stage event engine starts dialogues (runDialog) and waits for their end, which the
// layer reports exactly once, when it is destroyed, whatever ended it.
#pragma once

#include <map>
#include <string>

#include "engine/core/Scene.h"

// One line as loaded.
struct DIALOG_INFO {
    std::string speaker;   // "n": a name key, "Leader" or a monologue kind
    std::string portrait;  // "h": a file under "Res/illust/" (used when longer than 3 characters)
    std::string textKey;   // "t"
    int side = 0;          // "s": non-zero uses the slots numbered 0, zero those numbered 1
};

class DialogLayer : public eng::Layer {
public:
    static constexpr int kTag = 1000009;
    static constexpr int kZOrder = 99;
    // A dialogue longer than this is cut (a damaged file cannot grow the layer without end).
    static constexpr int kMaxLines = 1000;

    static DialogLayer* create() { return eng::createAutoreleased<DialogLayer>(); }
    bool init() override;
    ~DialogLayer() override;

    void loadDialogJson(const std::string& dialogId);
    void nextDialog();
    void skipDialog();
    void setDialogBlock(const DIALOG_INFO& line);

    const std::string& dialogId() const { return dialogId_; }
    int lineCount() const { return lineCount_; }
    int currentLine() const { return current_; }
    eng::Node* layoutBase() const { return base_; }

    // The dialogue file of a language code.
    static std::string dialogFile(const std::string& language);

private:
    std::map<int, DIALOG_INFO> lines_;
    int lineCount_ = 0;
    int current_ = -1;
    std::string dialogId_;
    eng::Node* base_ = nullptr;  // inside this layer's own children
    bool ending_ = false;
};

// Starts a dialogue on the running screen's layer (replacing one shown there) and hides the
// battle HUD when the screen is the battle scene. Null when there is no running screen.
DialogLayer* runDialog(const std::string& dialogId);
