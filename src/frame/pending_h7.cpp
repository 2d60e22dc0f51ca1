// Settings registered among the input bindings whose modules are not built
// yet.  Each definition is weak and moves to its owner when that is built.
[[gnu::weak]] int zoom_fov;             // renderer
[[gnu::weak]] int screenshot_palette;   // screenshots
[[gnu::weak]] int minimap_double_press; // automap
[[gnu::weak]] int fancy_teleport;       // automap
[[gnu::weak]] int sp_chat;              // chat

// Options bound by the game-option binders, owned by the game flow, the
// player and weapon code and the renderer.
[[gnu::weak]] int default_complevel;
[[gnu::weak]] int autostrafe50;
[[gnu::weak]] int hangsolid;
[[gnu::weak]] int over_under;
[[gnu::weak]] int jump_crouch;
[[gnu::weak]] int manual_pickup;
[[gnu::weak]] int blockmapfix;
[[gnu::weak]] int hitbox_hitscan;
[[gnu::weak]] int checksight12;
[[gnu::weak]] int default_pistolstart;
[[gnu::weak]] int pistolstart;
[[gnu::weak]] int vark1_ssg;
[[gnu::weak]] int comp_bruistarget;
[[gnu::weak]] int comp_nomeleesnap;
[[gnu::weak]] int comp_longautoaim;
[[gnu::weak]] int comp_lscollision;
[[gnu::weak]] int comp_lsamnesia;
[[gnu::weak]] int comp_fuzzyblood;
[[gnu::weak]] int comp_faceshadow;
[[gnu::weak]] int comp_nonbleeders;
[[gnu::weak]] int comp_iosdeath;
[[gnu::weak]] int comp_choppers;
[[gnu::weak]] int comp_manualdoor;
[[gnu::weak]] int comp_cgundblsnd;
[[gnu::weak]] int comp_cgunnersfx;
[[gnu::weak]] int comp_flamst;
[[gnu::weak]] int comp_keynoway;
[[gnu::weak]] int comp_godface;
[[gnu::weak]] int comp_deadoof;
[[gnu::weak]] int comp_powerrunout;
[[gnu::weak]] int comp_unusedpals;
[[gnu::weak]] int comp_keypal;
[[gnu::weak]] int view_bobbing_pct;
[[gnu::weak]] int weapon_bobbing_pct;
[[gnu::weak]] int hide_weapon;
[[gnu::weak]] int center_weapon;
[[gnu::weak]] int weapon_recoilpitch;
[[gnu::weak]] int weapon_recoilpitch_scale_pct;
[[gnu::weak]] int default_weapon_recoil;
[[gnu::weak]] int weapon_recoil;
[[gnu::weak]] int vark_weapon_toggles;
[[gnu::weak]] int vark_weapon_cycle;
[[gnu::weak]] int default_player_bobbing;
[[gnu::weak]] int player_bobbing;
[[gnu::weak]] int smart_autoaim;
[[gnu::weak]] int no_hor_autoaim;
[[gnu::weak]] int switch_on_pickup;
[[gnu::weak]] int improved_weapon_toggles;
[[gnu::weak]] int weapswitch_interruption;
[[gnu::weak]] int skip_ammoless_weapons;
[[gnu::weak]] int always_bob;
[[gnu::weak]] int bobbing_style;
[[gnu::weak]] int weapon_bobbing_speed_pct;
[[gnu::weak]] int switch_bob;
[[gnu::weak]] int weapon_inertia_scale_pct;
[[gnu::weak]] int weapon_inertia_fire_scale_pct;
[[gnu::weak]] int weaponsquat;
[[gnu::weak]] int pspr_invis_translucent;
[[gnu::weak]] int pspr_translucency_pct;
[[gnu::weak]] int sx_fix;
[[gnu::weak]] int hitscan_trail_interval;
[[gnu::weak]] int default_classic_bfg;
[[gnu::weak]] int classic_bfg;
[[gnu::weak]] int weapon_preferences[2][9]; // weapon selection
