declare @vol numeric(12,4) set @vol=(0.500/0.25)
SELECT sum((qtd_mat_prim_conc*@vol)*(PRODPRECVEND/(pesesp_base*embalag_base))) vlr_conc,sum((qtd_mat_prim_dilu*@vol)*(PRODPRECVEND/(pesesp_base*embalag_base))) vlr_dilu,sum((qtd_mat_prim_conc*@vol)*(PRODULTPCCOMP/(pesesp_base*embalag_base))) ucust_conc, sum((qtd_mat_prim_dilu*@vol)*(PRODULTPCCOMP/(pesesp_base*embalag_base))) ucust_dilu, sum((qtd_mat_prim_conc*@vol)*(PRODCUSTMEDIO/(pesesp_base*embalag_base))) cmed_conc,sum((qtd_mat_prim_dilu*@vol)*(PRODCUSTMEDIO/(pesesp_base*embalag_base))) cmed_dilu FROM tintometria_cad_formula 
left join tintometria_cad_base b on id_base=cod_mat_prim and b.id_marca=cod_marca
left join tintometria_cad_montadora m on m.id_marca=cod_marca and cod_motadora=cod_mot
left join PRODUTO ON PRODUTO=id_produto
where cod_marca=4
 and cod_form='FR''12'
and tip_base='POLIESTER'
and isnull(M.des_motadora,cod_mot)='VOLKSWAGEN'
and ISNULL(cod_universal,'')='U-77'
and sistema='BICAMADA'
and linha='LEVES'
--
declare @vol numeric(12,4) set @vol=(0.500/0.25)
SELECT cod_mat_prim,des_base,PRODNOME,(qtd_mat_prim_conc*@vol) qtd_conc,(qtd_mat_prim_dilu*@vol) qtd_dilu,((qtd_mat_prim_conc*@vol)*(PRODPRECVEND/(pesesp_base*embalag_base))) vlr_conc,((qtd_mat_prim_dilu*@vol)*(PRODPRECVEND/(pesesp_base*embalag_base))) vlr_dilu,PRODPRECVEND,embalag_base
FROM tintometria_cad_formula
left join tintometria_cad_base b on id_base=cod_mat_prim and b.id_marca=cod_marca
left join tintometria_cad_montadora m on m.id_marca=cod_marca and cod_motadora=cod_mot
left join PRODUTO ON PRODUTO=id_produto
where cod_marca=4
 and cod_form='FR''12'
and tip_base='POLIESTER'
and isnull(M.des_motadora,cod_mot)='VOLKSWAGEN'
and ISNULL(cod_universal,'')='U-77'
and sistema='BICAMADA'
and linha='LEVES'
