-- The first battle's floor with one companion (unit record 500 as its
-- record) entered before the player is placed: the player's placement calls
-- it onto the floor behind it, and it decides through the companion
-- decision every turn, following the trail the player's steps record.
function win_event()
  print("win_event")
  BTL_SetLatestResult(1)
end
print(KIT_EnterValet(500))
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
