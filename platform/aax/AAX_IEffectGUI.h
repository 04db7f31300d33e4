// The editor object as the host holds it: one per editor the host asks for (the effect's editor create
// procedure), held by reference count, opened into the host's view container, pumped by the host's
// user-interface loop. Every call is the host's user-interface thread's.
#pragma once

#include <cstdint>

#include "platform/aax/AAX.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "platform/aax/AAX_IViewContainer.h"

// One mouse event scripted by the host, as the editor's window would deliver it. Positions are pixels of
// the editor's surface from its top-left corner (points × draw scale × screen scale). A move between a
// press and its release drags.
struct AAX_SEditorMouseEvent {
  enum class Kind : int32_t { Down, Up, Move, DoubleClick, Wheel };
  enum class Button : int32_t { Left, Middle, Right };

  Kind kind;
  float x;
  float y;
  Button button = Button::Left;
  uint32_t modifiers = AAX_eModifiers_None;  // AAX_EModifiers bits
  float wheelNotches = 0.f;                  // positive: away from the user
};

class AAX_IEffectGUI {
 public:
  virtual uint32_t AddReference() = 0;
  virtual uint32_t DropReference() = 0;

  // Once, before anything else: the instance (the object its effect create procedure returned) whose
  // editor this is. The editor object holds a reference to it until it is released.
  virtual AAX_Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
  // A container opens the editor into the container's window (or off-screen); null closes it. Opening an
  // open editor closes it first.
  virtual AAX_Result SetViewContainer(AAX_IViewContainer* container) = 0;
  // The open editor's size in the host's units (points × draw scale); 0 × 0 while closed.
  virtual AAX_Result GetViewSize(float* width, float* height) const = 0;
  // The open editor's draw scale and the screen scale it draws at, so that a host scripting events in
  // points can find the surface's pixels (points × draw scale × screen scale); 0 and 0 while closed.
  virtual AAX_Result GetViewScales(float* drawScale, float* screenScale) const = 0;
  // From the host's idle loop, every few milliseconds: runs the framework's timers of this thread (queued
  // automation values every 20 ms; the window's events and redraws at its frame rate).
  virtual AAX_Result TimerWakeup() = 0;
  // One scripted mouse event for the open editor.
  virtual AAX_Result PostMouseEvent(const AAX_SEditorMouseEvent& event) = 0;
  // The open editor drawn now into a PNG file of its surface's pixel size. AAX_ERROR_FILE_WRITE when the
  // file could not be written, errno then saying why.
  virtual AAX_Result DrawToPNG(const char* path) = 0;
  // The editor's own child window (an X11 window id); 0 when off-screen or closed.
  virtual uint64_t GetNativeChildWindow() const = 0;

 protected:
  // Released through DropReference only.
  virtual ~AAX_IEffectGUI() = default;
};
