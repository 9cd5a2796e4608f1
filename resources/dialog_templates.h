#pragma once
// Dialog templates compiled into the program, found by id like resources.

#include <cstdint>

// Window style bits a template uses.
constexpr uint32_t kStylePopup = 0x80000000;         // Top-level pop-up window
constexpr uint32_t kStyleChild = 0x40000000;         // Control inside the dialog
constexpr uint32_t kStyleVisible = 0x10000000;       // Shown from the start
constexpr uint32_t kStyleCaption = 0x00C00000;       // Title bar (no system menu: no close box)
constexpr uint32_t kStyleTabStop = 0x00010000;       // Tab moves to the control
constexpr uint32_t kStyleModalFrame = 0x00000080;    // Dialog frame
constexpr uint32_t kStyleCentre = 0x00000800;        // Centred on the screen
constexpr uint32_t kStyle3dLook = 0x00000004;        // Three-dimensional look
constexpr uint32_t kStyleSetFont = 0x00000040;       // The template names its font
constexpr uint32_t kStyleAbsAlign = 0x00000001;      // Position in screen units
constexpr uint32_t kStylePushButton = 0x00000000;    // Plain push button
constexpr uint32_t kStyleAutoCheckBox = 0x00000003;  // Check box that toggles itself
constexpr uint32_t kStyleTextTop = 0x00000400;       // Text aligned to the top
constexpr uint32_t kExStyleStaticEdge = 0x00020000;  // Sunken edge
constexpr uint32_t kExStyleRight = 0x00001000;       // Right-aligned layout (box after the text)

enum class ControlKind { PushButton, CheckBox };

struct DialogControl {
  ControlKind kind;
  int id;
  const char* text;
  int x, y, width, height;  // In dialog units
  uint32_t style;
  uint32_t exStyle;
};

struct DialogTemplate {
  int id;
  const char* caption;
  int x, y, width, height;  // In dialog units
  uint32_t style;
  uint32_t exStyle;
  const char* fontName;
  int fontPoints;
  int fontWeight;  // 0: the default weight
  bool fontItalic;
  int fontCharset;  // 1: the default character set
  const DialogControl* controls;  // In template (and tab) order
  int controlCount;
};

// The template with this id, or null.
const DialogTemplate* FindDialogTemplate(int id);
