-- The first battle's floor without a player: the screen ends the battle
-- quietly, no result is set, and the script goes on.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_AddInitialEnemy(0, 2))
BTL_Initialized()
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
print("after the battle")
