-- The battle a save kept, made again and run on: gametool battle run
-- resume.lua --load SAVE --skip N goes on where the saved run of first.lua
-- saved after N commands. The label "win_event" is first.lua's.
function win_event()
  print("win_event")
  BTL_SetLatestResult(1)
end
print(BTL_RestoreData())
BTL_Initialized()
print(_BTL_Run())
print(BTL_GetLatestResult())
_BTL_Release()
print("after the battle")
