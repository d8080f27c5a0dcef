-- Enemies deciding on a floor with rooms, doorways and a corridor: the
-- corridor battle's generated floor (tests/battle/scripts/corridor.lua),
-- the player on the west edge of room 0 (unit cell (19, 15)), an enemy of
-- room 0 three cells east of it (unit cell (22, 15)) and the enemy of room
-- 2 (unit cell (4, 19)). The player waits, then walks west out of room 0
-- into the corridor: the enemy of room 0 chases, steps back, loses sight of
-- the player and searches for it at the doorway it left by; the enemy of
-- room 2 walks its room's circuits.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(19, 15, 6))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(_BTL_AddAnyUnit(500, 4, 19, 0, 1, 0, 0, 0) ~= 0)
print(_BTL_AddAnyUnit(500, 27, 4, 4, 1, 0, 0, 0) ~= 0)
BTL_Initialized()
print(_BTL_Run())
print(BTL_GetLatestResult(), BTL_GetLatestValue())
_BTL_Release()
print("after the battle")
