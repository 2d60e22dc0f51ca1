// Registration of the actor settings (monsters, friends, gore).
#pragma once

void P_BindActorVariables(void);
