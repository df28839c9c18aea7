# leiaute_assina(FILE DESCRIPTION): FILE signed in place by cmake/windows/assina.sh, which does
# nothing unless the environment names a certificate (LEIAUTE_CERTIFICADO). For cpack's scripts.
function(leiaute_assina arquivo descricao)
  execute_process(COMMAND "${CPACK_LEIAUTE_ASSINA_SH}" "${arquivo}" "${descricao}"
                  RESULT_VARIABLE resultado)
  if(NOT resultado EQUAL 0)
    message(FATAL_ERROR "signing ${arquivo} failed (${resultado})")
  endif()
endfunction()
