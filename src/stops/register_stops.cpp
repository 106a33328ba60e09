/*
 * Ties the stop components to the registry: each type gets a string name, and its listed members
 * are attached to that name as fields or actions through member pointers. Every string repeats the
 * spelling of its type or member, so renaming a member breaks the pointer at compile time but
 * leaves the string as it was.
 */
#include "stops/register_stops.h"

#include "platform/anim/animator.h"
#include "platform/core/registry.h"
#include "platform/ui/ui.h"
#include "stops/door.h"
#include "stops/drop_point.h"
#include "stops/gate.h"
#include "stops/pick_point.h"
#include "stops/signal.h"

namespace cb {

void registerStopTypes(Registry& reg) {
  reg.type<PickPoint>("PickPoint")
      .field("drvc_btn", &PickPoint::drvc_btn)
      .field("drvc_btn1", &PickPoint::drvc_btn1)
      .field("parking", &PickPoint::parking)
      .field("camimg", &PickPoint::camimg)
      .field("txtinfo", &PickPoint::txtinfo)
      .field("pause", &PickPoint::pause)
      .field("time", &PickPoint::time)
      .field("crash_txt", &PickPoint::crash_txt)
      .action("waitPick", &PickPoint::waitPick)
      .action("CrashChk", &PickPoint::CrashChk);

  reg.type<DropPoint>("DropPoint")
      .field("img", &DropPoint::img)
      .field("pic", &DropPoint::pic)
      .field("parking", &DropPoint::parking)
      .field("dropimag", &DropPoint::dropimag)
      .field("drvc_btn", &DropPoint::drvc_btn)
      .field("drvc_btn1", &DropPoint::drvc_btn1)
      .field("pause", &DropPoint::pause)
      .field("time", &DropPoint::time)
      .field("txtinfo", &DropPoint::txtinfo)
      .field("Rpm", &DropPoint::Rpm)
      .field("people", &DropPoint::people);

  reg.type<Door>("Door")
      .action("Door_Open", &Door::Door_Open)
      .action("Door_Close", &Door::Door_Close)
      .action("Wait", &Door::Wait);

  // Door_Open, Door_Close and Wait are also action names of Door; the entries stay apart because
  // each chain hangs on its own type.
  reg.type<Door_Open_Close>("Door_Open_Close")
      .field("btn_open", &Door_Open_Close::btn_open)
      .field("btn_close", &Door_Open_Close::btn_close)
      .action("Door_Open", &Door_Open_Close::Door_Open)
      .action("Door_Close", &Door_Open_Close::Door_Close)
      .action("Open_Btn", &Door_Open_Close::Open_Btn)
      .action("Wait", &Door_Open_Close::Wait);

  // Only the authored references are fields; count and chk are run-time state that onBegin resets,
  // so they stay out. Complaint needs at least six passenger_txt labels and throws ContentError
  // with fewer.
  reg.type<Signal>("Signal")
      .field("Signal_txt", &Signal::Signal_txt)
      .field("passenger_txt", &Signal::passenger_txt)
      .field("sadnes", &Signal::sadnes)
      .field("shouting", &Signal::shouting)
      .action("Complaint", &Signal::Complaint)
      .action("wait", &Signal::wait);

  reg.type<Gate>("Gate").field("gate", &Gate::gate).action("Wait", &Gate::Wait);
  // The markers are registered by name alone, with no fields or actions.
  reg.type<Park_Point>("Park_Point");
  reg.type<Park_Point1>("Park_Point1");
  reg.type<Park_Point2>("Park_Point2");
  reg.type<Park_Point3>("Park_Point3");
}

}  // namespace cb
