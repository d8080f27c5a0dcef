# run(ARGS...): runs ${GAMETOOL} with ARGS and sets rc, out and err (its exit
# status, standard output and standard error) in the caller's scope. Included
# by the scripts that check the developer tool.

function(run)
  execute_process(COMMAND "${GAMETOOL}" ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
