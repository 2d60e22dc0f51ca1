// Registration of the actor settings (monsters, friends, gore).
#pragma once

void P_BindActorVariables(void);

// The most helper dogs a game has (they take the free player starts) and the
// greatest distance friends keep: the limits of those options wherever they
// are read.
constexpr int MAX_HELPER_DOGS = 3;
constexpr int MAX_FRIEND_DISTANCE = 999;

// The settings bound here; the current values next to the defaults the
// configuration file holds.  (monster_infighting and the extra_gibbing
// choices of the weapons are declared with the damage code in p_inter.h.)
extern int default_dogs, dogs;
extern int ghost_monsters;
extern int default_monsters_remember, monsters_remember;
extern int default_monster_infighting;
extern int default_monster_backing, monster_backing;
extern int default_monster_avoid_hazards, monster_avoid_hazards;
extern int default_monkeys, monkeys;
extern int default_monster_friction, monster_friction;
extern int default_help_friends, help_friends;
extern int default_distfriend, distfriend;
extern int default_dog_jumping, dog_jumping;
extern int extra_gibbing_proj;
extern int bloodier_gibbing, bloodier_gibbing_splats;
extern int tossdrop;
