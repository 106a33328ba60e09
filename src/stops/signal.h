#pragma once
#include <unordered_map>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/sequence.h"

namespace cb {

class Text;

// On the bus: a warning in the signal's stop zones (tag "Stop") and a 5-coin fine on leaving
// one; crashes into anything on layer 12 make the passengers complain, six complaints in turn.
class Signal : public Component {
 public:
  static constexpr int kCrashLayer = 12;
  static constexpr int kFine = 5;
  static constexpr float kStillSpeed = 1.0f;  // m/s: below this the bus is waiting, not driving through

  Ref<Text> Signal_txt;                  // authored
  std::vector<Ref<Text>> passenger_txt;  // authored, six; each label's entity has a SoundSource
  Ref<Entity> sadnes;                    // authored: complaints 1, 3, 5
  Ref<Entity> shouting;                  // authored: complaints 2, 4, 6
  int count = 0;                         // the complaint to show, 1..6
  bool chk = false;                      // a complaint is pending

  void onCreate() override;
  void onBegin() override;
  void onZoneEnter(Entity& other) override;
  void onZoneExit(Entity& other) override;
  void onContact(Entity& other) override;

  void Complaint();  // 0.1 s after each crash
  void wait();       // hides every complaint

  Sequence Collision_wait();

 private:
  // Stop zones the bus is in, and whether it drove in (false: the zone came on around it,
  // a bus already halted at the line when its light turned red).
  std::unordered_map<const Entity*, bool> droveIn_;
};

}  // namespace cb
