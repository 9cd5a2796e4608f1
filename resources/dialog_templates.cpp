/*
 * Holds the options dialog as constant tables, a control list that a template row points to, and
 * hands out that template by id through a linear search.
 */
#include "resources/dialog_templates.h"

#include <iterator>

#include "platform/window_ui.h"
#include "resources/dialog_ids.h"

// Shared by the four check boxes; the bits combine to 0x50010403.
constexpr uint32_t kCheckBoxStyle = kStyleChild | kStyleVisible | kStyleTabStop | kStyleAutoCheckBox | kStyleTextTop;

// Template 101: the options dialog.
static const DialogControl kOptionsControls[] = {
    {ControlKind::PushButton, kOkCommand, "OK", 0, 13, 164, 16, kStyleChild | kStyleVisible | kStylePushButton, kExStyleStaticEdge},
    {ControlKind::CheckBox, kSoundBox, "sound", 88, 0, 35, 11, kCheckBoxStyle, kExStyleRight},
    {ControlKind::CheckBox, kFullscreenBox, "fullscreen", 0, 0, 46, 11, kCheckBoxStyle, kExStyleRight},
    {ControlKind::CheckBox, kLoopBox, "loop", 54, 0, 28, 11, kCheckBoxStyle, kExStyleRight},
    {ControlKind::CheckBox, kOverlayBox, "kanji", 130, 0, 32, 11, kCheckBoxStyle, kExStyleRight},
};

// A pop-up with a title bar but no system menu (so no close box), centred, own font.
constexpr uint32_t kOptionsDialogStyle = kStylePopup | kStyleCaption | kStyleCentre | kStyleModalFrame |
                                         kStyleSetFont | kStyle3dLook | kStyleAbsAlign;
// The low bits add up as 0x800 + 0x80 + 0x40 + 0x4 + 0x1 = 0x8C5; changing the style stops the
// build until this number is changed too.
static_assert(kOptionsDialogStyle == 0x80C008C5);

// Values are positional, in DialogTemplate's field order; the control count follows the array's
// size.
static const DialogTemplate kTemplates[] = {
    {kOptionsDialogTemplate, "darov dozav", 0, 0, 164, 29, kOptionsDialogStyle, 0, "Small Fonts", 7, 0, false, 1, kOptionsControls,
     static_cast<int>(std::size(kOptionsControls))},
};

// The result points into the static table, so it stays valid for the whole run and the caller must
// not free it.
const DialogTemplate* FindDialogTemplate(int id) {
  for (const DialogTemplate& dialog : kTemplates) {
    if (dialog.id == id) return &dialog;
  }
  return nullptr;
}
