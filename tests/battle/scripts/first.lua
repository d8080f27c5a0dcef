-- The first scripted battle: the rest floor 3001 of stage 0x25100009 (one
-- room of 5 x 5 cells), the player placed at the room's centre, two
-- enemies, and the win event reserved. The label "win_event", which the
-- battle calls once no enemy is left, sets result 1; the screen then ends
-- the battle and the script goes on.
function win_event()
  print("win_event")
  BTL_SetLatestResult(1)
end
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(QuietNaN, QuietNaN, -1))
print(BTL_GetPlayerX(), BTL_GetPlayerZ(), BTL_GetPlayerDir())
print(_BTL_AddInitialEnemy(0, 2))
print(BTL_GetEnemyCount())
print(_BTL_ReserveWinEvent())
BTL_Initialized()
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
print("after the battle")
