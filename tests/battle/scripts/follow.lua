-- Three companions behind the walking player, on the corridor battle's
-- floor with the follow tables (tests/battle/scripts/follow/data): the
-- companions (unit records 600, 601, 602, each with the strike as its basic
-- attack) are entered before the player is placed, so the player's
-- placement calls them onto the floor around it; the kit then stacks them
-- on the first one's cell (it prints the count and that cell). The player
-- starts two cells inside the west edge of room 0 (unit cell (21, 15))
-- facing west and walks west through the room's doorway into the corridor;
-- an enemy (record 500, no skill) starts in room 0 north-east of the player
-- (unit cell (22, 13)) and chases the party.
print(KIT_EnterValet(600))
print(KIT_EnterValet(601))
print(KIT_EnterValet(602))
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(21, 15, 6))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(KIT_StackValets())
print(_BTL_AddAnyUnit(500, 22, 13, 0, 1, 0, 0, 0) ~= 0)
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
