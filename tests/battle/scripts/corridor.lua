-- The view scope on a generated floor: the player starts on the west edge
-- of room 0 (unit cell (19, 15)), walks west through the room's doorway
-- into the corridor, along it and into room 2 (entered at (7, 16)), where
-- an exit trap west of the entry ends the floor. The step orders show the
-- scope opening in the corridor (scope, hides, discards, markers) and its
-- end on entering room 2.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(19, 15, 6))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(_BTL_AddAnyUnit(500, 4, 19, 0, 1, 0, 0, 0) ~= 0)
BTL_Initialized()
print(_BTL_Run())
print(BTL_GetLatestResult(), BTL_GetLatestValue())
_BTL_Release()
print("after the battle")
