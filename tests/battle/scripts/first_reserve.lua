-- The first battle with the player alone: its reserve skill (0x22000D00,
-- a kind-89 row of one turn) takes it off the floor; the reservation is
-- counted down at the ends of the steps and brings it back.
print(_BTL_InitFloor(0x25100009, 1, 0, false))
print(_BTL_Initialize(true))
print(_BTL_LoadStratum(false))
print(_BTL_SetPlayer(2, 2, 2))
BTL_Initialized()
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
print("after the battle")
