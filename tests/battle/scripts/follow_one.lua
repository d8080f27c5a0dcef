-- A companion behind the walking player, on the corridor battle's floor
-- (tests/battle/scripts/corridor/data): one companion (unit record 500 as
-- its record) is entered before the player is placed, so the player's
-- placement calls it onto the floor beside it. The player starts two cells
-- inside the west edge of room 0 (unit cell (21, 15)) facing west and walks
-- west through the room's doorway into the corridor; the companion decides
-- through the companion decision every turn, following the trail the
-- player's steps record. An enemy (record 500) walks about room 2.
print(KIT_EnterValet(500))
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(21, 15, 6))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(_BTL_AddAnyUnit(500, 4, 19, 0, 1, 0, 0, 0) ~= 0)
BTL_Initialized()
print(_BTL_Run())
_BTL_Release()
print("after the battle")
