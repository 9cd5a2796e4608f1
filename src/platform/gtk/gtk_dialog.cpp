// The window system's dialog calls on GTK 3: a modal dialog built from a compiled-in
// template, driven by the show's dialog procedure like a standard dialog manager would
// (Escape sends Cancel, Return sends OK, Tab walks the tab stops in template order),
// and a modal message box. Without a display the dialog cannot be made and the message
// goes to standard error.

#include "platform/gtk/gtk_dialog.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/x11/window_watch.h"
#include "platform/window_ui.h"
#include "resources/dialog_templates.h"
#include "resources/program_icon.h"

constexpr DialogResult kDialogUnavailable = -1;  // DialogBoxParamA's answer when no dialog can be made
constexpr int kToolkitAttempts = 3;              // Tries to reach the display before the dialog is given up
constexpr gulong kToolkitRetryMicros = 100000;   // Pause between those tries
constexpr int kMessageBoxDismissed = 1;          // MessageBoxA's answer: OK was pressed
constexpr int kButtonClicked = 0;                // Notification code carried by a command in its high 16 bits
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";  // Measures base units

// Tight spacing, so that the controls fit the template's small cells at its font size.
constexpr const char* kDialogStyle =
    "#kira-dialog button { padding: 0 4px; min-height: 0; min-width: 0; }"
    "#kira-dialog checkbutton { padding: 0; min-height: 0; }"
    "#kira-dialog check { margin: 0 2px; min-width: 12px; min-height: 12px; }";

struct DialogControlWidget {
  int id;
  GtkWidget* widget;
  gulong toggledHandler;  // 0 for push buttons
  bool tabStop;
};

struct DialogState {
  DialogProcedure procedure;
  GtkWidget* window = nullptr;
  std::vector<DialogControlWidget> controls;  // In template order
  bool ended = false;
  DialogResult result = 0;
};

// Dialogs that are up now; a handle not among them is ignored.
static std::vector<DialogState*> LiveDialogs;

static DialogState* FindDialog(WindowHandle handle) {
  const auto found = std::find(LiveDialogs.begin(), LiveDialogs.end(), static_cast<DialogState*>(handle));
  return found != LiveDialogs.end() ? *found : nullptr;
}

static DialogControlWidget* FindControl(DialogState* dialog, int id) {
  if (dialog == nullptr) return nullptr;
  for (DialogControlWidget& control : dialog->controls) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

// The windowing toolkit once per process; false without a display.
static bool StartToolkit() {
  static bool tried = false;
  static bool started = false;
  if (!tried) {
    tried = true;
    // The show formats numbers in the C locale; GTK must not change it.
    gtk_disable_setlocale();
    // The dialog draws nothing with OpenGL, so GTK need not load a GL driver to probe it
    // (tens of megabytes kept for the whole show). A user's own setting wins.
    g_setenv("GDK_GL", "disable", FALSE);
    // A first connection to a display that has only just started (a test's own X server)
    // now and then fails although the next one, a moment later, succeeds; a display that
    // is not there costs these tries a fraction of a second before the show says so.
    for (int attempt = 1; !started && attempt <= kToolkitAttempts; ++attempt) {
      if (attempt > 1) g_usleep(kToolkitRetryMicros);
      started = gtk_init_check(nullptr, nullptr);
    }
    if (started) ExitOnLostDisplay();
  }
  return started;
}

// Lets GTK finish unmapping and destroying, so the next window starts on a quiet screen.
static void SettleToolkit() {
  while (gtk_events_pending()) gtk_main_iteration();
  gdk_display_sync(gdk_display_get_default());
}

static int Rounded(int value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  return static_cast<int>((product >= 0 ? product + denominator / 2 : product - denominator / 2) / denominator);
}

DialogBaseUnits BaseUnitsOf(int alphabetWidth, int lineHeight) { return {(alphabetWidth / 26 + 1) / 2, lineHeight}; }

PixelRect DialogUnitsToPixels(int x, int y, int width, int height, DialogBaseUnits base) {
  return {Rounded(x, base.x, 4), Rounded(y, base.y, 8), Rounded(width, base.x, 4), Rounded(height, base.y, 8)};
}

static void SendCommand(DialogState* dialog, int id) {
  const uintptr_t first = (static_cast<uintptr_t>(kButtonClicked) << 16) | static_cast<uint16_t>(id);
  dialog->procedure(dialog, kCommandMessage, first, 0);
}

static void OnButtonClicked(GtkButton*, gpointer control) {
  auto* entry = static_cast<std::pair<DialogState*, int>*>(control);
  SendCommand(entry->first, entry->second);
}

// Moves the focus to the next (or previous) tab stop in template order, wrapping round.
static void MoveFocus(DialogState* dialog, bool backwards) {
  std::vector<GtkWidget*> stops;
  for (const DialogControlWidget& control : dialog->controls) {
    if (control.tabStop) stops.push_back(control.widget);
  }
  if (stops.empty()) return;
  const GtkWidget* focused = gtk_window_get_focus(GTK_WINDOW(dialog->window));
  const auto at = std::find(stops.begin(), stops.end(), focused);
  const int count = static_cast<int>(stops.size());
  int next = 0;
  if (at != stops.end()) {
    const int index = static_cast<int>(at - stops.begin());
    next = (index + (backwards ? count - 1 : 1)) % count;
  } else if (backwards) {
    next = count - 1;
  }
  gtk_widget_grab_focus(stops[next]);
}

static gboolean OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer data) {
  auto* dialog = static_cast<DialogState*>(data);
  switch (event->keyval) {
    case GDK_KEY_Escape:
      SendCommand(dialog, kCancelCommand);
      return TRUE;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
      SendCommand(dialog, kOkCommand);
      return TRUE;
    case GDK_KEY_Tab:
    case GDK_KEY_KP_Tab:
      MoveFocus(dialog, (event->state & GDK_SHIFT_MASK) != 0);
      return TRUE;
    case GDK_KEY_ISO_Left_Tab:
      MoveFocus(dialog, true);
      return TRUE;
    default:
      return FALSE;
  }
}

// A close request from the window manager is Cancel, as in a standard dialog.
static gboolean OnDeleteRequest(GtkWidget*, GdkEvent*, gpointer data) {
  SendCommand(static_cast<DialogState*>(data), kCancelCommand);
  return TRUE;
}

// The template's font on every control (fontconfig stands in for a missing family), and tight spacing.
static void ApplyDialogStyle(GtkWidget* window, const DialogTemplate& layout) {
  const std::string style = std::string("#kira-dialog * { font-family: \"") + layout.fontName + "\", sans-serif; font-size: " +
                            std::to_string(layout.fontPoints) + "pt; }" + kDialogStyle;
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, style.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// Measures the template font as this system renders it (a stand-in where it is missing).
static DialogBaseUnits MeasureBaseUnits(GtkWidget* window, const PangoFontDescription* font) {
  PangoLayout* layout = gtk_widget_create_pango_layout(window, kAlphabet);
  pango_layout_set_font_description(layout, font);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return BaseUnitsOf(width, height);
}

static GtkWidget* MakeControl(const DialogControl& control) {
  GtkWidget* widget = control.kind == ControlKind::CheckBox ? gtk_check_button_new_with_label(control.text)
                                                            : gtk_button_new_with_label(control.text);
  // A right-aligned check box shows its text first and its box after it.
  if (control.exStyle & kExStyleRight) gtk_widget_set_direction(widget, GTK_TEXT_DIR_RTL);
  gtk_widget_set_can_focus(widget, (control.style & kStyleTabStop) != 0);
  gtk_widget_set_focus_on_click(widget, (control.style & kStyleTabStop) != 0);
  return widget;
}

// Gives the dialog the program's icon, as the show's window has.
static void SetProgramIcon(GtkWindow* window) {
  static uint32_t pixels[kProgramIconSize * kProgramIconSize];
  PaintProgramIcon(pixels);
  // GdkPixbuf wants bytes in the order red, green, blue, alpha.
  static guchar bytes[kProgramIconSize * kProgramIconSize * 4];
  for (int i = 0; i < kProgramIconSize * kProgramIconSize; ++i) {
    bytes[4 * i] = static_cast<guchar>(pixels[i] >> 16);
    bytes[4 * i + 1] = static_cast<guchar>(pixels[i] >> 8);
    bytes[4 * i + 2] = static_cast<guchar>(pixels[i]);
    bytes[4 * i + 3] = static_cast<guchar>(pixels[i] >> 24);
  }
  GdkPixbuf* icon = gdk_pixbuf_new_from_data(bytes, GDK_COLORSPACE_RGB, TRUE, 8, kProgramIconSize, kProgramIconSize,
                                             kProgramIconSize * 4, nullptr, nullptr);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
}

DialogResult DialogBoxParamA(InstanceHandle, int templateId, WindowHandle, DialogProcedure procedure,
                             intptr_t initParam) {
  const DialogTemplate* layout = FindDialogTemplate(templateId);
  if (layout == nullptr || procedure == nullptr || !StartToolkit()) return kDialogUnavailable;

  DialogState dialog;
  dialog.procedure = procedure;
  dialog.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(dialog.window);
  gtk_widget_set_name(dialog.window, "kira-dialog");
  gtk_window_set_title(window, layout->caption);
  gtk_window_set_resizable(window, FALSE);
  gtk_window_set_deletable(window, FALSE);
  gtk_window_set_modal(window, TRUE);
  gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DIALOG);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  SetProgramIcon(window);
  ApplyDialogStyle(dialog.window, *layout);

  const std::string fontText = std::string(layout->fontName) + " " + std::to_string(layout->fontPoints);
  PangoFontDescription* font = pango_font_description_from_string(fontText.c_str());
  const DialogBaseUnits base = MeasureBaseUnits(dialog.window, font);
  const PixelRect client = DialogUnitsToPixels(0, 0, layout->width, layout->height, base);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_size_request(fixed, client.width, client.height);
  gtk_container_add(GTK_CONTAINER(dialog.window), fixed);

  // Each control's signal carries its dialog and id; the list lives as long as the dialog.
  std::vector<std::pair<DialogState*, int>> signalData(layout->controlCount);
  for (int n = 0; n < layout->controlCount; ++n) {
    const DialogControl& control = layout->controls[n];
    const PixelRect place = DialogUnitsToPixels(control.x, control.y, control.width, control.height, base);
    GtkWidget* widget = MakeControl(control);
    gtk_widget_set_size_request(widget, place.width, place.height);
    gtk_fixed_put(GTK_FIXED(fixed), widget, place.x, place.y);
    signalData[n] = {&dialog, control.id};
    gulong toggled = 0;
    if (control.kind == ControlKind::CheckBox) {
      toggled = g_signal_connect(widget, "toggled", G_CALLBACK(OnButtonClicked), &signalData[n]);
    } else {
      g_signal_connect(widget, "clicked", G_CALLBACK(OnButtonClicked), &signalData[n]);
    }
    dialog.controls.push_back({control.id, widget, toggled, (control.style & kStyleTabStop) != 0});
  }
  pango_font_description_free(font);
  g_signal_connect(dialog.window, "key-press-event", G_CALLBACK(OnKeyPress), &dialog);
  g_signal_connect(dialog.window, "delete-event", G_CALLBACK(OnDeleteRequest), &dialog);

  LiveDialogs.push_back(&dialog);
  // A procedure that answers the initialisation with true leaves the first focus to us.
  if (procedure(&dialog, kInitDialogMessage, 0, initParam) != 0) {
    for (const DialogControlWidget& control : dialog.controls) {
      if (!control.tabStop) continue;
      gtk_widget_grab_focus(control.widget);
      break;
    }
  }
  if (!dialog.ended) {
    // A fixed dialog with a modal frame and no system menu: the window manager is asked
    // for a title and a border, and to offer moving only (no minimise, maximise or close).
    gtk_widget_realize(dialog.window);
    GdkWindow* frame = gtk_widget_get_window(dialog.window);
    gdk_window_set_decorations(frame, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE));
    gdk_window_set_functions(frame, GDK_FUNC_MOVE);
    gtk_widget_show_all(dialog.window);
    gtk_window_present(window);
    while (!dialog.ended) gtk_main_iteration();
  }
  LiveDialogs.erase(std::find(LiveDialogs.begin(), LiveDialogs.end(), &dialog));
  gtk_widget_destroy(dialog.window);
  SettleToolkit();
  return dialog.result;
}

int CheckDlgButton(WindowHandle dialog, int id, uint32_t check) {
  DialogControlWidget* control = FindControl(FindDialog(dialog), id);
  if (control == nullptr || control->toggledHandler == 0) return 0;
  // Setting a box from the procedure is no user action: no command follows.
  g_signal_handler_block(control->widget, control->toggledHandler);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(control->widget), check == kButtonChecked);
  g_signal_handler_unblock(control->widget, control->toggledHandler);
  return 1;
}

uint32_t IsDlgButtonChecked(WindowHandle dialog, int id) {
  const DialogControlWidget* control = FindControl(FindDialog(dialog), id);
  if (control == nullptr || control->toggledHandler == 0) return kButtonUnchecked;
  return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(control->widget)) ? kButtonChecked : kButtonUnchecked;
}

int EndDialog(WindowHandle handle, DialogResult result) {
  DialogState* dialog = FindDialog(handle);
  if (dialog == nullptr) return 0;
  dialog->ended = true;
  dialog->result = result;
  return 1;
}

int MessageBoxA(WindowHandle, const char* text, const char* caption, uint32_t) {
  const char* shownText = text != nullptr ? text : "";
  const char* shownCaption = caption != nullptr ? caption : "";
  if (!StartToolkit()) {
    // Only kira shows message boxes, and every message of kira starts with its name.
    std::fprintf(stderr, "kira: %s: %s\n", shownCaption, shownText);
    return kMessageBoxDismissed;
  }
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", shownText);
  gtk_window_set_title(GTK_WINDOW(box), shownCaption);
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
  SettleToolkit();
  return kMessageBoxDismissed;
}

WindowHandle GetForegroundWindow() { return nullptr; }
